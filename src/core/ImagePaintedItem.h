#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

// The picture surface of the image viewer: one loaded picture, shown grey or in colour, mirrored
// and turned in quarter turns, with the zoom and pan state that the page turns into the item's size
// and position. scale 1 fits the picture into its container (the vessel); centerX and centerY are
// the fractions of the shown picture that lie at the vessel's centre.
class ImagePaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString ext READ ext WRITE setExt NOTIFY extChanged)
    Q_PROPERTY(QString imageUri READ imageUri NOTIFY imageUriChanged)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY imageWidthChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY imageHeightChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(double maxScale READ maxScale WRITE setMaxScale NOTIFY maxScaleChanged)
    Q_PROPERTY(float centerX READ centerX WRITE setCenterX NOTIFY centerXChanged)
    Q_PROPERTY(float centerY READ centerY WRITE setCenterY NOTIFY centerYChanged)
    Q_PROPERTY(int rotateType READ rotateType WRITE setRotateType NOTIFY rotateTypeChanged)
    Q_PROPERTY(bool flipHorizontal READ flipHorizontal WRITE setFlipHorizontal NOTIFY flipHorizontalChanged)
    Q_PROPERTY(bool flipVertical READ flipVertical WRITE setFlipVertical NOTIFY flipVerticalChanged)
    Q_PROPERTY(bool gray READ gray NOTIFY grayChanged)
public:
    enum ImageRotateType { Rotation0 = 0, Rotation90 = 1, Rotation180 = 2, Rotation270 = 3 };
    Q_ENUM(ImageRotateType)

    explicit ImagePaintedItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QString ext() const { return m_ext; }
    void setExt(const QString &value);
    QString imageUri() const { return m_imageUri; }
    int imageWidth() const { return m_imageWidth; }
    int imageHeight() const { return m_imageHeight; }
    double scale() const { return m_scale; }
    void setScale(double value);
    double maxScale() const { return m_maxScale; }
    void setMaxScale(double value);
    float centerX() const { return m_centerX; }
    void setCenterX(float value);
    float centerY() const { return m_centerY; }
    void setCenterY(float value);
    int rotateType() const { return m_rotateType; }
    void setRotateType(int value);
    bool flipHorizontal() const { return m_flipHorizontal; }
    void setFlipHorizontal(bool value);
    bool flipVertical() const { return m_flipVertical; }
    void setFlipVertical(bool value);
    bool gray() const { return m_gray; }

    // For native callers (the pasted-image window).
    QImage loadedImage() const { return m_loaded; }
    QImage shownImage() const { return m_shown; }

    Q_INVOKABLE void loadImage(const QString &imagePath, int clipX = 0, int clipY = 0, int clipWidth = 0,
                               int clipHeight = 0);
    Q_INVOKABLE void loadImageData(const QByteArray &imageData, int clipX = 0, int clipY = 0, int clipWidth = 0,
                                   int clipHeight = 0);

    Q_INVOKABLE void toPressed(double mouseX, double mouseY);
    Q_INVOKABLE void toMove(double mouseX, double mouseY, double renderWidth, double renderHeight,
                            double vesselWidth, double vesselHeight);
    Q_INVOKABLE void toWheel(double mouseX, double mouseY, double imageX, double imageY, double vesselWidth,
                             double vesselHeight, bool isZoomIn);
    Q_INVOKABLE void toPinchStart();
    Q_INVOKABLE void toPinchUpdate(double pinchScale, double mouseX, double mouseY, double imageX, double imageY,
                                   double vesselWidth, double vesselHeight);
    Q_INVOKABLE void toPinchEnd(double mouseX, double mouseY, double imageX, double imageY, double vesselWidth,
                                double vesselHeight);
    Q_INVOKABLE void zoomIn(double vesselWidth, double vesselHeight);
    Q_INVOKABLE void zoomOut(double vesselWidth, double vesselHeight);
    Q_INVOKABLE void zoomRestore();
    Q_INVOKABLE void grayScale(bool flag);

    // An 8-bit indexed grey picture of the same size, whatever the source's format.
    static QImage toGray(const QImage &source);

signals:
    void extChanged();
    void imageUriChanged();
    void imageWidthChanged();
    void imageHeightChanged();
    void scaleChanged();
    void maxScaleChanged();
    void centerXChanged();
    void centerYChanged();
    void rotateTypeChanged();
    void flipHorizontalChanged();
    void flipVerticalChanged();
    void grayChanged();

private:
    void dropPicture();
    void takePicture(QImage image, const QString &uri, int clipX, int clipY, int clipWidth, int clipHeight);
    void refreshShown();
    void setImageSize(int width, int height);
    double fitOf(double vesselWidth, double vesselHeight) const;
    void zoomAbout(double s0, double s1, double mouseX, double mouseY, double imageX, double imageY,
                   double vesselWidth, double vesselHeight);
    static float dragAxis(float centreAtPress, float current, double mouse, double press, double render,
                          double vessel);

    double m_pressX = 0;
    double m_pressY = 0;
    double m_centreAtPressX = 0;
    double m_centreAtPressY = 0;
    double m_pinchStartScale = 0;
    QString m_ext;
    QString m_imageUri;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    double m_scale = 1.0;
    double m_maxScale = 3.0;
    float m_centerX = 0.5f;
    float m_centerY = 0.5f;
    int m_rotateType = Rotation0;
    bool m_flipHorizontal = false;
    bool m_flipVertical = false;
    bool m_gray = false;
    QImage m_loaded;
    QImage m_grayImage;
    QImage m_shown;
};
