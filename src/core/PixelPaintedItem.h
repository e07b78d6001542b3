#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

// The magnifier of the screenshot page: a small window of a picture around one pixel, enlarged to
// the item's size, and that pixel's colour.
class PixelPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY imageWidthChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY imageHeightChanged)
    Q_PROPERTY(int rColor READ rColor NOTIFY rColorChanged)
    Q_PROPERTY(int gColor READ gColor NOTIFY gColorChanged)
    Q_PROPERTY(int bColor READ bColor NOTIFY bColorChanged)
    Q_PROPERTY(QString htmlColor READ htmlColor NOTIFY htmlColorChanged)
    Q_PROPERTY(int pixelX READ pixelX WRITE setPixelX NOTIFY pixelXChanged)
    Q_PROPERTY(int pixelY READ pixelY WRITE setPixelY NOTIFY pixelYChanged)
public:
    explicit PixelPaintedItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    int imageWidth() const { return m_imageWidth; }
    int imageHeight() const { return m_imageHeight; }
    int rColor() const { return m_rColor; }
    int gColor() const { return m_gColor; }
    int bColor() const { return m_bColor; }
    QString htmlColor() const { return m_htmlColor; }
    int pixelX() const { return m_pixelX; }
    void setPixelX(int value);
    int pixelY() const { return m_pixelY; }
    void setPixelY(int value);

    // The window sizes are in picture pixels; an even size is raised by one so the pixel sits
    // in the middle.
    Q_INVOKABLE void loadImage(const QString &imagePath, const QString &ext, int imageWidth, int imageHeight);
    Q_INVOKABLE void loadImageData(const QByteArray &imageData, const QString &ext, int imageWidth, int imageHeight);
    Q_INVOKABLE void calcPixel();

    // Where paint draws the picture's part (source) and into which rectangle of the item (target).
    void windowRects(QRect *source, QRectF *target) const;

signals:
    void imageWidthChanged();
    void imageHeightChanged();
    void rColorChanged();
    void gColorChanged();
    void bColorChanged();
    void htmlColorChanged();
    void pixelXChanged();
    void pixelYChanged();

private:
    void setWindowSize(int imageWidth, int imageHeight);

    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_rColor = 0;
    int m_gColor = 0;
    int m_bColor = 0;
    QString m_htmlColor;
    int m_pixelX = 0;
    int m_pixelY = 0;
    QImage m_image;
};
