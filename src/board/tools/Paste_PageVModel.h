#pragma once

#include "board/ink/IPenObserver.h"
#include "board/ink/IShapeObserver.h"
#include "board/ink/InkManager.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWindow>

class ImagePaintedItem;
class InkPaintedItem;
class ScreenShotModule;

// The page of a floating paste window: the snipped picture with a shadow margin of 15 pixels, which
// moves, zooms around the pointer, resizes by its edges and turns by quarter turns, with an ink
// layer of its own and the ink tool bar placed beside it. The window belongs to the snip module.
class Paste_PageVModel : public QObject, public IPenObserver, public IShapeObserver
{
    Q_OBJECT
    Q_PROPERTY(int imageKey READ imageKey NOTIFY imageKeyChanged)
    Q_PROPERTY(QByteArray imageData READ imageData NOTIFY imageDataChanged)
    Q_PROPERTY(QString imageExt READ imageExt CONSTANT)
    Q_PROPERTY(int pasteX READ pasteX NOTIFY pasteXChanged)
    Q_PROPERTY(int pasteY READ pasteY NOTIFY pasteYChanged)
    Q_PROPERTY(int pasteWidth READ pasteWidth NOTIFY pasteWidthChanged)
    Q_PROPERTY(int pasteHeight READ pasteHeight NOTIFY pasteHeightChanged)
    Q_PROPERTY(bool shadowDisplayed READ shadowDisplayed WRITE setShadowDisplayed NOTIFY shadowDisplayedChanged)
    Q_PROPERTY(QString shadowColor READ shadowColor WRITE setShadowColor NOTIFY shadowColorChanged)
    Q_PROPERTY(double shadowSize READ shadowSize NOTIFY shadowSizeChanged)
    Q_PROPERTY(double scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(double leftMargin READ leftMargin NOTIFY leftMarginChanged)
    Q_PROPERTY(double topMargin READ topMargin NOTIFY topMarginChanged)
    Q_PROPERTY(double rightMargin READ rightMargin NOTIFY rightMarginChanged)
    Q_PROPERTY(double bottomMargin READ bottomMargin NOTIFY bottomMarginChanged)
    Q_PROPERTY(int markMode READ markMode WRITE setMarkMode NOTIFY markModeChanged)
    Q_PROPERTY(int imageRotateType READ imageRotateType NOTIFY imageRotateTypeChanged)
    Q_PROPERTY(InkManager *ink READ ink CONSTANT)
    Q_PROPERTY(bool inkBarHide READ inkBarHide NOTIFY inkBarHideChanged)
    Q_PROPERTY(int inkBarX READ inkBarX NOTIFY inkBarXChanged)
    Q_PROPERTY(int inkBarY READ inkBarY NOTIFY inkBarYChanged)
    Q_PROPERTY(bool inkBarTop READ inkBarTop NOTIFY inkBarTopChanged)
    Q_PROPERTY(bool inkBarRight READ inkBarRight NOTIFY inkBarRightChanged)
    Q_PROPERTY(int inkBarBtnWidth READ inkBarBtnWidth CONSTANT)
    Q_PROPERTY(int inkBarBtnHeight READ inkBarBtnHeight CONSTANT)
    Q_PROPERTY(int inkBarLineSpace READ inkBarLineSpace CONSTANT)
    Q_PROPERTY(int inkBarLineNumber READ inkBarLineNumber CONSTANT)
    Q_PROPERTY(int inkBarMaxWidth READ inkBarMaxWidth WRITE setInkBarMaxWidth NOTIFY inkBarMaxWidthChanged)

public:
    explicit Paste_PageVModel(QObject *parent = nullptr);
    ~Paste_PageVModel() override;

    int imageKey() const { return m_imageKey; }
    QByteArray imageData() const { return m_imageData; }
    QString imageExt() const { return QStringLiteral("PNG"); }
    int pasteX() const { return m_pasteX; }
    int pasteY() const { return m_pasteY; }
    int pasteWidth() const { return m_pasteWidth; }
    int pasteHeight() const { return m_pasteHeight; }
    bool shadowDisplayed() const { return m_shadowDisplayed; }
    void setShadowDisplayed(bool value);
    QString shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QString &value);
    double shadowSize() const { return m_shadowSize; }
    double scale() const { return m_scale; }
    double leftMargin() const { return m_leftMargin; }
    double topMargin() const { return m_topMargin; }
    double rightMargin() const { return m_rightMargin; }
    double bottomMargin() const { return m_bottomMargin; }
    int markMode() const { return m_markMode; }
    void setMarkMode(int value);
    int imageRotateType() const { return m_imageRotateType; }
    InkManager *ink() { return &m_ink; }
    bool inkBarHide() const { return m_inkBarHide; }
    int inkBarX() const { return m_inkBarX; }
    int inkBarY() const { return m_inkBarY; }
    bool inkBarTop() const { return m_inkBarTop; }
    bool inkBarRight() const { return m_inkBarRight; }
    int inkBarBtnWidth() const { return 50; }
    int inkBarBtnHeight() const { return 35; }
    int inkBarLineSpace() const { return 10; }
    int inkBarLineNumber() const { return 3; }
    int inkBarMaxWidth() const { return m_inkBarMaxWidth; }
    void setInkBarMaxWidth(int value);

    // For native callers; componentLoad takes the QML singleton when none was set.
    void setModule(ScreenShotModule *module) { m_module = module; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE int winX();
    Q_INVOKABLE int winY();
    Q_INVOKABLE int screenHeight();
    Q_INVOKABLE void winMove(int deX, int deY);
    Q_INVOKABLE void winScale(int zoom, double mouseX, double mouseY);
    Q_INVOKABLE void resizeDiag(bool isLeft, bool isTop, double mouseX, double mouseY, int count);
    Q_INVOKABLE void resizeVertical(bool isTop, double mouseY, int count);
    Q_INVOKABLE void resizeHorizontal(bool isLeft, double mouseX, int count);
    Q_INVOKABLE void rotateImage(int value);
    Q_INVOKABLE void winCompleted(bool force);
    Q_INVOKABLE void winCompleted() { winCompleted(false); }
    Q_INVOKABLE QString generateSaveName() const;
    Q_INVOKABLE void copy(ImagePaintedItem *imageRender, InkPaintedItem *ink);
    // Returns whether the file was written; a failure is told by a notice.
    Q_INVOKABLE bool saveAs(ImagePaintedItem *imageRender, InkPaintedItem *ink, QString filePath);

    // The picture as copied and saved: the loaded picture turned by the quarter turns, then the
    // ink (which is turned with it) painted on at scale 1.
    QImage exported(const QImage &loaded, bool withInk) const;

    void penColorEdited(QString color, int customIndex) override;
    void borderColorEdited(QString color, int customIndex) override;
    void fillColorEdited(QString color, int customIndex) override;

public slots:
    void markTick();

signals:
    void imageKeyChanged();
    void imageDataChanged();
    void pasteXChanged();
    void pasteYChanged();
    void pasteWidthChanged();
    void pasteHeightChanged();
    void shadowDisplayedChanged();
    void shadowColorChanged();
    void shadowSizeChanged();
    void scaleChanged();
    void leftMarginChanged();
    void topMarginChanged();
    void rightMarginChanged();
    void bottomMarginChanged();
    void markModeChanged();
    void imageRotateTypeChanged();
    void inkBarHideChanged();
    void inkBarXChanged();
    void inkBarYChanged();
    void inkBarTopChanged();
    void inkBarRightChanged();
    void inkBarMaxWidthChanged();

private:
    QWindow *findWindow();
    void hideInkBarForGesture();
    int minSize() const;
    // A side below minSize raises the scale to the smallest whole percent that gives both sides
    // at least minSize.
    void keepMinimum(double *w, double *h);
    void emitMargins();
    void resizeStart(double mouseX, double mouseY);
    // Applies a new scale from a resize, keeping the edges named.
    void resizeTo(double scale, bool moveX, bool keepRight, bool moveY, bool keepBottom);
    void writeColor(int key, const QString &color);

    int m_imageKey = 0;
    QByteArray m_imageData;
    int m_pasteX = 0;
    int m_pasteY = 0;
    int m_pasteWidth = 0;
    int m_pasteHeight = 0;
    bool m_shadowDisplayed = false;
    QString m_shadowColor = QStringLiteral("#802080f0");
    double m_shadowSize = 7.0;
    double m_scale = 1.0;
    double m_leftMargin = 0;
    double m_topMargin = 0;
    double m_rightMargin = 0;
    double m_bottomMargin = 0;
    int m_markMode = 0;
    int m_imageRotateType = 0;
    InkManager m_ink;
    bool m_inkBarHide = true;
    int m_inkBarX = 0;
    int m_inkBarY = 0;
    bool m_inkBarTop = false;
    bool m_inkBarRight = false;
    int m_inkBarMaxWidth = 0;
    ScreenShotModule *m_module = nullptr;
    QPointer<QWindow> m_window;
    QTimer m_markTimer;
    QPointF m_anchor;
    QRectF m_pictureRect;
    QString m_picturePrefix = QStringLiteral("Paste_");
    QString m_pictureExt = QStringLiteral(".png");
    bool m_restoreInkBar = false;
};
