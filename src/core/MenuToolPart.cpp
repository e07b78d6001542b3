#include "core/MenuToolPart.h"

#include "core/ConfigHelper.h"
#include "core/EventGlobal.h"
#include "core/FramelessWindow.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

int MenuToolPart::qmlTypeId = -1;

MenuToolPart::MenuToolPart(const QString &bootUrl, const QString &consoleUrl, QObject *parent)
    : QObject(parent), m_bootUrl(bootUrl), m_consoleUrl(consoleUrl)
{
}

MenuToolPart::~MenuToolPart()
{
    delete m_bootWindow.data();
    delete m_consoleWindow.data();
}

void MenuToolPart::setBootMenuNumber(int value)
{
    m_bootMenuNumber = value;
    emit bootMenuNumberChanged();
}

QVariant MenuToolPart::bootWindow() const
{
    return QVariant::fromValue<QObject *>(m_bootWindow.data());
}

QVariant MenuToolPart::consoleWindow() const
{
    return QVariant::fromValue<QObject *>(m_consoleWindow.data());
}

int MenuToolPart::clampLaunchNumber(const QString &stored)
{
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    if (!ok || value < 1)
        return 1;
    return value > 8 ? 8 : value;
}

int MenuToolPart::launchNumber()
{
    if (m_launchNumber == 0) {
        const auto config = ConfigHelper::of<ConfigHelper::NavigationInfoTypes>();
        m_launchNumber = clampLaunchNumber(config->read(ConfigHelper::NavigationInfoTypes::LaunchNumber));
        emit launchNumberChanged();
    }
    return m_launchNumber;
}

void MenuToolPart::setLaunchNumber(int value)
{
    m_launchNumber = value;
    emit launchNumberChanged();
}

FramelessWindow *MenuToolPart::createWindow(const QString &url)
{
    if (!m_engine) {
        qWarning() << "MenuToolPart: no engine for" << url;
        return nullptr;
    }
    QQmlComponent component(m_engine, QUrl(url));
    QObject *object = component.create();
    if (component.isError())
        qDebug() << "MenuToolPart" << url << component.errors();
    auto *window = qobject_cast<FramelessWindow *>(object);
    if (!window) {
        qWarning() << "MenuToolPart: not a FramelessWindow:" << url;
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

void MenuToolPart::present(FramelessWindow *window)
{
    window->show();
    window->raise();
    window->requestActivate();
    window->toCenter();
}

void MenuToolPart::toBoot()
{
    if (!m_bootWindow) {
        m_bootWindow = createWindow(m_bootUrl);
        if (!m_bootWindow)
            return;
        connect(m_bootWindow.data(), SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(onBootClosing(QQuickCloseEvent*)));
        emit bootWindowChanged();
    }
    present(m_bootWindow);
}

void MenuToolPart::toConsole()
{
    if (!m_consoleWindow) {
        m_consoleWindow = createWindow(m_consoleUrl);
        if (!m_consoleWindow)
            return;
        connect(m_consoleWindow.data(), SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(onConsoleClosing(QQuickCloseEvent*)));
        emit consoleWindowChanged();
    }
    present(m_consoleWindow);
}

void MenuToolPart::mineReturn()
{
    emit mineReturned();
}

void MenuToolPart::jumpHotkeySetting()
{
    emit hotkeySetting();
}

void MenuToolPart::closeFloatingWhenLast()
{
    if (!m_bootWindow && !m_consoleWindow)
        EventGlobal::instance().raiseCloseCallbacks();
}

// A window's own page may refuse a close (it asks the user first): such a window stays. The
// event's class is private to Qt Quick; it is a plain QObject whose flag is the property "accepted".
static bool closeRefused(QQuickCloseEvent *event)
{
    return event && !reinterpret_cast<QObject *>(event)->property("accepted").toBool();
}

void MenuToolPart::onBootClosing(QQuickCloseEvent *event)
{
    qDebug() << "onBootClosing";
    if (closeRefused(event))
        return;
    if (m_bootWindow) {
        disconnect(m_bootWindow.data(), SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(onBootClosing(QQuickCloseEvent*)));
        m_bootWindow->deleteLater();
        m_bootWindow = nullptr;
        emit bootWindowChanged();
    }
    closeFloatingWhenLast();
}

void MenuToolPart::onConsoleClosing(QQuickCloseEvent *event)
{
    if (closeRefused(event))
        return;
    if (m_consoleWindow) {
        disconnect(m_consoleWindow.data(), SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(onConsoleClosing(QQuickCloseEvent*)));
        m_consoleWindow->deleteLater();
        m_consoleWindow = nullptr;
        emit consoleWindowChanged();
    }
    closeFloatingWhenLast();
}

void MenuToolPart::setEngine(QQmlEngine *engine)
{
    m_engine = engine;
}
