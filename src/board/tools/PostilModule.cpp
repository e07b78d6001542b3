#include "board/tools/PostilModule.h"

#include "board/BoardLogging.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/MenuPen.h"
#include "board/tools/ScreenShotModule.h"
#include "core/ConfigHelper.h"
#include "core/DictImageProvider.h"
#include "core/EventGlobal.h"
#include "core/FramelessWindow.h"

#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

using PostilKey = ConfigHelper::PostilInfoTypes;

PostilModule::PostilModule(const QString &windowUrl, DictImageProvider *provider, QObject *parent)
    : QObject(parent), m_windowUrl(windowUrl), m_provider(provider), m_grab(&ScreenShotModule::grabPrimaryScreen)
{
}

PostilModule::~PostilModule()
{
    EventGlobal::instance().removeCloseCallback(this);
    m_ink.setPainter(nullptr);
    delete m_window.data();
}

QVariant PostilModule::postilWindowVariant() const
{
    return m_window ? QVariant::fromValue<QObject *>(m_window.data()) : QVariant();
}

void PostilModule::setMousePicked(bool value)
{
    m_mousePicked = value;
    emit mousePickedChanged();
}

void PostilModule::setStartX(double value)
{
    m_startX = value;
    emit startXChanged();
}

void PostilModule::setStartY(double value)
{
    m_startY = value;
    emit startYChanged();
}

void PostilModule::setStartWidth(double value)
{
    m_startWidth = value;
    emit startWidthChanged();
}

void PostilModule::setStartHeight(double value)
{
    m_startHeight = value;
    emit startHeightChanged();
}

void PostilModule::setStartDirection(int value)
{
    m_startDirection = value;
    emit startDirectionChanged();
}

void PostilModule::setImageKey(int key)
{
    m_imageKey = key;
    emit imageKeyChanged();
}

QPixmap *PostilModule::pixmap(int key) const
{
    return m_provider ? m_provider->pixmap(key) : nullptr;
}

void PostilModule::display()
{
    if (m_window) {
        m_window->show();
        if (auto *frameless = qobject_cast<FramelessWindow *>(m_window.data()))
            frameless->toCenter();
        m_window->raise();
        m_window->requestActivate();
        return;
    }
    setMousePicked(false);
    if (m_ink.layerCount() == 0) {
        m_ink.inkTestAdd();
        m_ink.menuPen()->setPenObserver(this);
        m_ink.dragGraphicBar()->setShapeObserver(this);
        const auto config = ConfigHelper::of<PostilKey>();
        QStringList colors;
        for (int key = 1; key <= 9; ++key)
            colors << config->read(key);
        m_ink.menuPen()->setCustomColors(colors[0], colors[1], colors[2]);
        m_ink.dragGraphicBar()->setCustomColors(colors[3], colors[4], colors[5], colors[6], colors[7], colors[8]);
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        m_screenWidth = screen->size().width();
        m_screenHeight = screen->size().height();
    }
    emit screenWidthChanged();
    emit screenHeightChanged();
    if (!m_engine) {
        qWarning() << "PostilModule: no engine for" << m_windowUrl;
        return;
    }
    QObject *object = nullptr;
    {
        QQmlComponent component(m_engine, QUrl(m_windowUrl));
        object = component.create();
        if (component.isError())
            qWarning() << "PostilModule" << m_windowUrl << component.errors();
    }
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        delete object;
        return;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    m_window = window;
    qCDebug(lcBoard) << "display postilWindow";
    const QSize size(m_screenWidth + 2, m_screenHeight + 2);
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    window->setGeometry(QRect(QPoint(-1, -1), size));
    connect(window, SIGNAL(closing(QQuickCloseEvent *)), this, SLOT(onPostilClosing(QQuickCloseEvent *)));
    emit postilWindowChanged();
    window->show();
    if (!m_started) {
        m_started = true;
        emit startedChanged();
    }
    EventGlobal::instance().addCloseCallback(this, [this] {
        if (m_window)
            m_window->close();
    });
}

void PostilModule::onPostilClosing(QQuickCloseEvent *)
{
    if (m_window) {
        m_window->deleteLater();
        m_window = nullptr;
        emit postilWindowChanged();
    }
    m_provider->clear();
    setImageKey(0);
    if (m_started) {
        m_started = false;
        emit startedChanged();
        EventGlobal::instance().removeCloseCallback(this);
    }
}

void PostilModule::snipEnter()
{
    if (!m_window)
        return;
    int key = 0;
    do {
        key = std::rand() % 32768 + 1;
    } while (m_provider->contains(key));
    m_provider->clear();
    m_window->hide();
    {
        // The desktop must be drawn without the annotation window before it is grabbed.
        QEventLoop wait;
        QTimer::singleShot(m_snipWait, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const QImage picture = m_grab ? m_grab() : QImage();
    if (m_window)
        m_window->show();
    if (picture.isNull()) {
        qWarning() << "PostilModule: the screen could not be captured";
        return;
    }
    m_provider->insert(key, QPixmap::fromImage(picture));
    setImageKey(key);
    qCDebug(lcBoard) << "snipEnter" << key;
}

void PostilModule::snipLeave()
{
    if (m_imageKey == 0)
        return;
    m_provider->clear();
    setImageKey(0);
}

void PostilModule::writeColor(int key, const QString &color)
{
    ConfigHelper::of<PostilKey>()->write(key, color, true);
}

void PostilModule::penColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(customIndex, color);
}

void PostilModule::borderColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(3 + customIndex, color);
}

void PostilModule::fillColorEdited(QString color, int customIndex)
{
    if (customIndex >= 1 && customIndex <= 3)
        writeColor(6 + customIndex, color);
}
