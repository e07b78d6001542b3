#pragma once

// The teacher's mouse and keys on the central's X display for the window tests (xdotool through
// the X server, as a user's hand would), and the command file the test script appends the
// teacher's actions to, one per line.

#include "QuickItems.h"
#include "RunUntil.h"

#include "app/AppComposition.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "core/FramelessWindow.h"
#include "core/MenuToolPart.h"
#include "core/Notice_Floating.h"
#include "net/link/SeatHostWorker.h"
#include "share/central/SeatWatchModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointF>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace TeacherHand {

inline bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Turns the event loop until done() holds, at most ms.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    return runUntil(done, ms, 10);
}

// Lets the windows take in what the hand did.
inline void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

inline void moveTo(const QPointF &point)
{
    xdotool({QStringLiteral("mousemove"), QString::number(int(point.x())), QString::number(int(point.y()))});
    pause(150);
}

inline void clickAt(const QPointF &point, int button = 1)
{
    moveTo(point);
    xdotool({QStringLiteral("click"), QString::number(button)});
    pause(300);
}

inline void clickItem(QQuickItem *item)
{
    clickAt(item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)));
}

// The first shown item of the window named name, or null.
inline QQuickItem *visibleNamed(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> found = findItems(window->contentItem(), name, true);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks the shown item named name; false when the window shows none.
inline bool clickNamed(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = window ? visibleNamed(window, name) : nullptr;
    if (item)
        clickItem(item);
    return item != nullptr;
}

// A right click on the seat's tile of the console's seat map, then the tile menu's entry.
inline bool tileMenu(AppComposition &app, CentralSeat_VModel *seat, const QString &entry)
{
    QQuickWindow *console = app.menuTool()->consoleWindowObject();
    QQuickItem *tile = console ? findItem(console->contentItem(),
                                          QStringLiteral("seatTile_%1_%2").arg(seat->row()).arg(seat->column()))
                               : nullptr;
    if (!tile)
        return false;
    clickAt(tile->mapToGlobal(QPointF(tile->width() / 2, tile->height() * 0.8)), 3);
    QQuickItem *item = nullptr;
    if (!waitFor([&] { return (item = visibleNamed(console, entry)) != nullptr; }, 5000))
        return false;
    clickItem(item);
    return true;
}

// The visible window of the program named name whose "seat" is the seat, or null.
inline QQuickWindow *seatWindow(const QString &name, CentralSeat_VModel *seat)
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(w);
        if (quick && quick->isVisible() && quick->objectName() == name
            && quick->property("seat").value<QObject *>() == seat)
            return quick;
    }
    return nullptr;
}

// The seat's window that the tile menu's entry opens, placed in the slot-th row at the right of
// the screen, clear of the seat map, as the teacher arranges them; null when none opened.
inline QQuickWindow *openSeatWindow(AppComposition &app, CentralSeat_VModel *seat, const QString &entry,
                                    const QString &windowName, int slot)
{
    tileMenu(app, seat, entry);
    QQuickWindow *window = nullptr;
    if (!waitFor([&] { return (window = seatWindow(windowName, seat)) != nullptr; }, 5000))
        return nullptr;
    const QRect screen = window->screen()->geometry();
    window->setPosition(screen.right() - window->width() - 10, 10 + slot * (window->height() + 20));
    pause(300);
    return window;
}

// Prints "<label> started <0|1> kind <running activity kind>" once each start or stop of the
// teacher's watch is over, and "notice <text>" for each notice of the console.
inline void reportWatch(AppComposition &app, SeatWatchModule *watch, const QString &label, QObject *context,
                        const std::function<void(const QString &)> &say)
{
    QObject::connect(watch, &SeatWatchModule::startedChanged, context, [&app, watch, label, say] {
        say(QStringLiteral("%1 started %2 kind %3").arg(label).arg(watch->started() ? 1 : 0).arg(app.seatHost()->vorelindKind()));
    }, Qt::QueuedConnection);
    QObject::connect(app.noticeConsole(), &Notice_Floating::notify, context,
                     [say](const QString &, const QString &text) { say(QStringLiteral("notice ") + text); });
}

} // namespace TeacherHand

// The teacher's actions as the test script appends them to a file: each whole line once, split in
// words, never while the last one still runs (an action turns the event loop while it waits).
// "quit" ends the program.
class CommandFeed
{
public:
    explicit CommandFeed(const QString &file) : m_file(file) {}

    void poll(const std::function<void(const QStringList &)> &run)
    {
        if (m_busy)
            return;
        if (!m_file.isOpen() && (!QFile::exists(m_file.fileName()) || !m_file.open(QIODevice::ReadOnly)))
            return;
        const qint64 at = m_file.pos();
        const QByteArray line = m_file.readLine();
        if (line.isEmpty())
            return;
        if (!line.endsWith('\n')) {
            m_file.seek(at);
            return;
        }
        const QStringList words = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.value(0) == QLatin1String("quit")) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        m_busy = true;
        run(words);
        m_busy = false;
    }

private:
    QFile m_file;
    bool m_busy = false;
};
