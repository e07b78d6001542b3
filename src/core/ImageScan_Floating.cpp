#include "core/ImageScan_Floating.h"

#include "core/EventGlobal.h"
#include "core/FileUrl.h"
#include "core/FramelessWindow.h"

#include <QDebug>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

int ImageScan_Floating::qmlTypeId = -1;

const char *ImageScan_Floating::windowUrl()
{
    return "qrc:///App/Floating/ImageScan_Win.qml";
}

ImageScan_Floating::ImageScan_Floating(QObject *parent) : QObject(parent)
{
}

ImageScan_Floating::~ImageScan_Floating()
{
    EventGlobal::instance().removeCloseCallback(this);
    delete m_window.data();
}

void ImageScan_Floating::closeWindow()
{
    if (m_window)
        m_window->close();
}

void ImageScan_Floating::closeImageWindow()
{
    closeWindow();
    EventGlobal::instance().removeCloseCallback(this);
}

void ImageScan_Floating::onImageScanClosing(QQuickCloseEvent *)
{
    if (!m_window)
        return;
    disconnect(m_window.data(), SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(onImageScanClosing(QQuickCloseEvent*)));
    m_window->deleteLater();
    m_window = nullptr;
}

int ImageScan_Floating::showImageWindow(const QString &imagePath, const QString &ext, const QString &imageName,
                                        int isLeft, double px, double py)
{
    if (m_window) {
        closeWindow();
        EventGlobal::instance().removeCloseCallback(this);
    }
    EventGlobal::instance().addCloseCallback(this, [this] { closeImageWindow(); });

    m_imagePath = FileUrl::toLocalPath(imagePath);
    emit imagePathChanged();
    m_ext = ext;
    emit extChanged();
    ++m_number;
    emit numberChanged();

    if (!imageName.isEmpty()) {
        m_imageName = imageName;
    } else {
        m_imageName = QFileInfo(m_imagePath).fileName();
        if (!ext.isEmpty())
            m_imageName += QLatin1Char('.') + ext;
    }
    emit imageNameChanged();

    QQmlEngine *engine = m_engine ? m_engine.data() : qmlEngine(this);
    if (!engine) {
        qWarning() << "ImageScan_Floating: no QML engine";
        return m_number;
    }
    QQmlComponent component(engine, QUrl(QString::fromLatin1(windowUrl())));
    QObject *object = component.create();
    if (component.isError())
        qDebug() << "ImageScan_Floating" << component.errors();
    m_window = qobject_cast<FramelessWindow *>(object);
    if (!m_window) {
        delete object;
        return m_number;
    }
    QQmlEngine::setObjectOwnership(m_window, QQmlEngine::CppOwnership);
    m_window->setWidth(m_minWindowWidth);
    m_window->setHeight(m_minWindowHeight);
    connect(m_window.data(), SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(onImageScanClosing(QQuickCloseEvent*)));
    m_window->show();

    if (isLeft < 0)
        m_window->toCenter();
    else if (isLeft == 0)
        m_window->setPosition(static_cast<int>(px), static_cast<int>(py));
    else if (isLeft == 1)
        m_window->setPosition(static_cast<int>(px - m_minWindowWidth), static_cast<int>(py));
    return m_number;
}

void ImageScan_Floating::setEngine(QQmlEngine *engine)
{
    m_engine = engine;
}
