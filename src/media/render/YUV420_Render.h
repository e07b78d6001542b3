#pragma once

#include <QAbstractVideoSurface>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

// Puts packed I420 pictures on a QML VideoOutput: the page hands the VideoOutput's surface over
// through videoSurface and calls render with every picture. GUI thread only.
class YUV420_Render : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractVideoSurface *videoSurface READ videoSurface WRITE setVideoSurface)
    Q_PROPERTY(bool isRendered READ isRendered NOTIFY isRenderedChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)
public:
    explicit YUV420_Render(QObject *parent = nullptr);
    ~YUV420_Render() override;

    QAbstractVideoSurface *videoSurface() const { return m_surface; }
    void setVideoSurface(QAbstractVideoSurface *surface);
    bool isRendered() const { return m_isRendered; }
    int width() const { return m_width; }
    void setWidth(int w);
    int height() const { return m_height; }
    void setHeight(int h);

    Q_INVOKABLE void render(int width, int height, const QByteArray &data);
    Q_INVOKABLE void clear();

signals:
    void isRenderedChanged();
    void widthChanged();
    void heightChanged();

private:
    void presentFrame(const QVideoFrame &frame);
    void configureSurface(int w, int h, QVideoFrame::PixelFormat pixelFormat);

    QPointer<QAbstractVideoSurface> m_surface;
    QVideoSurfaceFormat m_format;
    bool m_formatSet = false;
    bool m_isRendered = false;
    int m_width = 0;
    int m_height = 0;
};
