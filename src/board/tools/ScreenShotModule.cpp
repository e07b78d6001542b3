#include "board/tools/ScreenShotModule.h"

#include "board/BoardLogging.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkRender.h"
#include "core/ConfigHelper.h"
#include "core/DictImageProvider.h"
#include "core/EventGlobal.h"
#include "core/QHotkeyFilter.h"
#include "core/UserFolders.h"
#include "platform/IScreenGrabber.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>

#include <cstdlib>

ScreenShotModule::ScreenShotModule(const QString &screenshotUrl, const QString &pasteUrl, DictImageProvider *provider,
                                   QHotkeyFilter *hotkeys, QObject *parent)
    : QObject(parent),
      m_screenshotUrl(screenshotUrl),
      m_pasteUrl(pasteUrl),
      m_provider(provider),
      m_hotkeys(hotkeys),
      m_grab(&ScreenShotModule::grabPrimaryScreen)
{
}

ScreenShotModule::~ScreenShotModule()
{
    if (m_hotkeys) {
        for (const HotkeyCode &key : m_hotkeys->hotkeys())
            m_hotkeys->unregisterHotkey(key);
    }
    EventGlobal::instance().removeCloseCallback(this);
}

void ScreenShotModule::setPastingId(int id)
{
    m_pastingId = id;
    emit pastingIdChanged();
}

QString ScreenShotModule::saveDir()
{
    if (m_saveDir.isEmpty()) {
        m_saveDir = UserFolders::existing(QStandardPaths::DesktopLocation);
        m_saveDirInited = true;
        emit saveDirInitedChanged();
    }
    return m_saveDir;
}

void ScreenShotModule::setRectangle(const QVariant &rectangle)
{
    m_rectangle = rectangle;
    emit rectangleChanged();
}

void ScreenShotModule::setInk(InkManager *ink)
{
    m_ink = ink;
    emit inkChanged();
}

void ScreenShotModule::registerHotkeys()
{
    if (!m_hotkeys)
        return;
    for (const HotkeyCode &key : m_hotkeys->hotkeys())
        m_hotkeys->unregisterHotkey(key);
    using Key = ConfigHelper::SnipPasteInfoTypes;
    const auto config = ConfigHelper::of<Key>();
    const HotkeyCode snip{config->read(Key::SnipKey).toUInt(), config->read(Key::SnipModifiers).toUInt()};
    const HotkeyCode paste{config->read(Key::PasteKey).toUInt(), config->read(Key::PasteModifiers).toUInt()};
    if (snip.virtualKey && snip.modifiers)
        m_hotkeys->registerHotkey(snip, [this] { display(); });
    if (paste.virtualKey && paste.modifiers)
        m_hotkeys->registerHotkey(paste, [this] { this->paste(); });
}

QImage ScreenShotModule::grabPrimaryScreen()
{
    std::unique_ptr<IScreenGrabber> grabber = createScreenGrabber();
    if (grabber && grabber->open()) {
        grabber->setDrawCursor(false);
        int stride = 0;
        const unsigned char *rows = grabber->grab(&stride);
        const QRect monitor = grabber->monitor();
        if (rows && !monitor.isEmpty()) {
            // BGRA rows are the RGB32 layout, except that the unused fourth byte must read 0xFF:
            // copied before the close, with every pixel made opaque.
            QImage picture = QImage(rows, monitor.width(), monitor.height(), stride, QImage::Format_RGB32).copy();
            grabber->close();
            for (int y = 0; y < picture.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    line[x] |= 0xFF000000u;
            }
            return picture;
        }
        grabber->close();
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

int ScreenShotModule::freshKey() const
{
    int key = 0;
    do {
        key = std::rand() % 32768 + 1;
    } while (m_provider->contains(key));
    return key;
}

QPixmap *ScreenShotModule::pixmap(int id) const
{
    return m_provider ? m_provider->pixmap(id) : nullptr;
}

QWindow *ScreenShotModule::createWindow(const QString &url, int id)
{
    if (!m_engine) {
        qWarning() << "ScreenShotModule: no engine for" << url;
        return nullptr;
    }
    QObject *object = nullptr;
    {
        QQmlComponent component(m_engine, QUrl(url));
        object = component.create();
        if (component.isError())
            qWarning() << "ScreenShotModule" << url << component.errors();
    }
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->setProperty(m_idProperty, id);
    m_windows.insert(id, window);
    connect(window, SIGNAL(closing(QQuickCloseEvent *)), this, SLOT(onWindowClosing(QQuickCloseEvent *)));
    return window;
}

void ScreenShotModule::display()
{
    if (m_screenshotId > 0) {
        if (QWindow *open = m_windows.value(m_screenshotId)) {
            qCDebug(lcBoard) << "ScreenShotModule re display a";
            open->show();
            open->raise();
            open->requestActivate();
            qCDebug(lcBoard) << "ScreenShotModule re display b";
        }
        return;
    }
    const QImage picture = m_grab ? m_grab() : QImage();
    if (picture.isNull()) {
        qWarning() << "ScreenShotModule: the screen could not be captured";
        return;
    }
    const int id = freshKey();
    m_screenshotId = id;
    m_provider->insert(id, QPixmap::fromImage(picture));

    QWindow *window = createWindow(m_screenshotUrl, id);
    if (!window) {
        m_provider->remove(id);
        m_screenshotId = 0;
        return;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), picture.size());
    const QSize size(area.width() + 1, area.height() + 1);
    window->setGeometry(QRect(area.topLeft(), size));
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    window->show();
    window->showFullScreen();
    if (m_windows.size() == 1)
        EventGlobal::instance().addCloseCallback(this, [this] { closeAllWindows(); });
}

void ScreenShotModule::paste()
{
    if (m_screenshotId <= 0)
        return;
    const int id = m_screenshotId;
    setPastingId(id);
    QObject *selection = m_rectangle.value<QObject *>();
    const int x = selection ? selection->property("x").toInt() : 0;
    const int y = selection ? selection->property("y").toInt() : 0;
    const int width = selection ? selection->property("width").toInt() : 0;
    const int height = selection ? selection->property("height").toInt() : 0;
    // The ink of the screenshot page goes into the picture before its window (and page) go.
    if (QPixmap *picture = pixmap(id); picture && m_ink) {
        QPainter painter(picture);
        painter.setRenderHint(QPainter::Antialiasing);
        render(&painter, m_ink->currentItemIndex(), m_ink->layers(), 1.0);
    }
    closeWindow(id);
    m_pasteRect = QRect(x, y, width, height);

    QWindow *window = createWindow(m_pasteUrl, id);
    if (!window)
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    window->setGeometry(origin.x() + x - 15, origin.y() + y - 15, width + 30, height + 30);
    window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    window->show();
    if (m_windows.size() == 1)
        EventGlobal::instance().addCloseCallback(this, [this] { closeAllWindows(); });
}

void ScreenShotModule::closeWindow(int id)
{
    if (QWindow *window = m_windows.value(id))
        window->close();
}

void ScreenShotModule::closeAllWindows()
{
    const QList<QWindow *> open = m_windows.values();
    for (QWindow *window : open)
        window->close();
}

void ScreenShotModule::onWindowClosing(QQuickCloseEvent *)
{
    if (auto *window = qobject_cast<QWindow *>(sender()))
        forget(window);
}

void ScreenShotModule::forget(QWindow *window)
{
    const int id = window->property(m_idProperty).toInt();
    if (m_windows.value(id) != window)
        return;
    m_windows.remove(id);
    window->deleteLater();
    // A paste window that closes before its page took the picture ends that paste too.
    if (id != m_screenshotId && id == m_pastingId)
        setPastingId(0);
    if (id != m_pastingId)
        m_provider->remove(id);
    if (id == m_screenshotId) {
        m_screenshotId = 0;
        m_ink = nullptr;
        m_rectangle.clear();
    }
    if (m_windows.isEmpty())
        EventGlobal::instance().removeCloseCallback(this);
}
