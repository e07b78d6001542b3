// One host of the lesson through the program's windows: main's start-up (the application, Qt's
// Chinese texts, the hot-key filter and the program's composition with its launcher), then a
// teacher or a student who works the windows with the mouse and the keyboard: every action is a
// pointer move and click or key strokes sent to the X server (xdotool, XTest) at the place where
// the control is shown. What the user waits for is read from the windows (an item shown, a
// text) and from the services, never set there.
//   window_node --role central --address A --films DIR --shots DIR [--seconds S]
//   window_node --role seat --seat N --file PATH --shots DIR [--seconds S]
//   window_node --role seat --seat N --late --shots DIR [--seconds S]
// A late student logs in once the class's sign-in has ended and looks at the home page only.
// Prints "step <name> ok" for each step (or "step <name> timeout" and stops), "shot <file>" for
// each screenshot and "lesson done" at the end; "qml-warning <text>" for any QML warning.
#include "RunUntil.h"

#include "app/AppComposition.h"
#include "app/AppTranslations.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetCardIp_VModel.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/activities/ResponderModule.h"
#include "classroom/central/activities/ResponseOfResponder_VModel.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "classroom/central/activities/SignInModule.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/SignInResponseModule.h"
#include "core/FramelessWindow.h"
#include "core/MenuToolPart.h"
#include "core/QHotkeyFilter.h"
#include "core/StorageGlobal.h"
#include "media/player/MediaPlayer.h"
#include "share/central/MonitorMasterModule.h"
#include "share/central/VideoLiveModule.h"
#include "platform/ProcessExit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString g_name;
QString g_shots;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void onMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("qrc:/")))
        say(QStringLiteral("qml-warning ") + text.simplified());
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    return runUntil(done, ms);
}

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000))
        return false;
    QCoreApplication::processEvents();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QList<QQuickWindow *> windows()
{
    QList<QQuickWindow *> out;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (auto *q = qobject_cast<QQuickWindow *>(w); q && q->isVisible())
            out << q;
    }
    return out;
}

QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (!root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

// The shown item of that name in any window, the topmost window first.
QQuickItem *find(const QString &name)
{
    const QList<QQuickWindow *> all = windows();
    for (int i = all.size() - 1; i >= 0; --i) {
        if (QQuickItem *item = findIn(all.at(i)->contentItem(), name))
            return item;
    }
    return nullptr;
}

bool shows(QQuickItem *root, const QString &part)
{
    if (!root || !root->isVisible())
        return false;
    if (root->property("text").toString().contains(part))
        return true;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (shows(child, part))
            return true;
    }
    return false;
}

bool anyWindowShows(const QString &part)
{
    for (QQuickWindow *w : windows()) {
        if (shows(w->contentItem(), part))
            return true;
    }
    return false;
}

// The program's shown top-level windows in the X server's stacking order, the bottom one first
// (xwininfo lists the root window's children the top one first).
QList<QWindow *> stacking()
{
    QHash<WId, QWindow *> shown;
    for (QWindow *w : QGuiApplication::allWindows()) {
        if (w->isTopLevel() && w->isVisible())
            shown.insert(w->winId(), w);
    }
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    p.waitForFinished(10000);
    QList<QWindow *> order;
    static const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-f]+)\\s"));
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = child.match(line);
        if (QWindow *w = m.hasMatch() ? shown.value(WId(m.captured(1).toULongLong(nullptr, 16))) : nullptr)
            order.prepend(w);
    }
    return order;
}

// The title of the program's window that lies over the global point above the item's own window,
// or empty when the item shows there: a click there reaches it.
QString coverOf(QQuickItem *item, const QPoint &at)
{
    const QList<QWindow *> order = stacking();
    const int own = order.indexOf(item->window());
    if (own < 0)
        return QStringLiteral("(its window is not shown)");
    for (int i = own + 1; i < order.size(); ++i) {
        if (order.at(i)->geometry().contains(at))
            return order.at(i)->title().isEmpty() ? order.at(i)->objectName() : order.at(i)->title();
    }
    return QString();
}

// The mouse on the item's centre, then a click of the button; refused (and said) when another
// window of the program lies over the item, where the click would not reach it.
bool click(QQuickItem *item, int button = 1)
{
    if (!item)
        return false;
    const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
    const QString cover = coverOf(item, centre.toPoint());
    if (!cover.isEmpty()) {
        say(QStringLiteral("covered %1 by %2").arg(item->objectName(), cover));
        return false;
    }
    // No --sync: xdotool waits for ever when the pointer is already there.
    bool ok = xdotool({QStringLiteral("mousemove"), QString::number(int(centre.x())), QString::number(int(centre.y()))});
    pause(100);
    ok = ok && xdotool({QStringLiteral("click"), QString::number(button)});
    pause(150);
    return ok;
}

bool clickNamed(const QString &name, int waitMs = 20000)
{
    QQuickItem *item = nullptr;
    if (!waitFor([&] { return (item = find(name)) != nullptr && item->isEnabled(); }, waitMs))
        return false;
    return click(item);
}

bool type(const QString &text)
{
    const bool ok = xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    pause(150);
    return ok;
}

bool key(const QString &name)
{
    const bool ok = xdotool({QStringLiteral("key"), name});
    pause(150);
    return ok;
}

// The whole screen as the user sees it, dialogs and pop-ups included.
void shoot(const QString &step)
{
    pause(400);
    const QString file = QStringLiteral("%1/lesson_%2_%3.png").arg(g_shots, g_name, step);
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    p.waitForFinished(20000);
    say(QStringLiteral("shot ") + file);
}

bool step(const QString &name, bool ok)
{
    say(QStringLiteral("step %1 %2").arg(name, ok ? QStringLiteral("ok") : QStringLiteral("timeout")));
    return ok;
}

// The file dialog that opened: the path typed into its file-name field, then Enter; the dialog is
// pictured first when `shot` names the picture. A dialog shown again is mapped where it lay in the
// windows' stacking, under the windows raised since, and no window manager runs here to raise it:
// it is raised as a desktop's window manager does.
bool chooseInDialog(const QString &path, const QString &shot)
{
    QFileDialog *dialog = nullptr;
    QLineEdit *field = nullptr;
    if (!waitFor(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) {
                        dialog = d;
                        field = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                    }
                return field != nullptr;
            },
            10000))
        return false;
    xdotool({QStringLiteral("windowraise"), QString::number(dialog->window()->winId())});
    pause(200);
    if (!shot.isEmpty())
        shoot(shot);
    const QPoint at = field->mapToGlobal(field->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    pause(100);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    pause(200);
    // A dialog opened again shows the name chosen before: the typed path replaces it.
    key(QStringLiteral("ctrl+a"));
    type(path);
    key(QStringLiteral("Return"));
    return true;
}

struct Lesson
{
    AppComposition &app;
    QString address;
    QString file;
    int seat = 0;
    bool late = false;
    QString films;

    // ---- the teacher ----

    bool toLauncher() { return clickNamed(QStringLiteral("toLauncherButton")) && waitFor([] { return find(QStringLiteral("consolePanelPage")); }, 5000); }
    bool toSeatMap() { return clickNamed(QStringLiteral("navEntry4")) && waitFor([] { return find(QStringLiteral("seatHostPage")); }, 10000); }

    bool startClass()
    {
        // The launcher's navigation opens the console on the seat map, and the teacher maximises it
        // (this X server has no window manager to resize it: it keeps its size, in the middle of
        // the screen, where the launcher, shown again later, lies over it).
        if (!toSeatMap() || !clickNamed(QStringLiteral("consoleMax")))
            return false;
        if (!waitFor([&] { return app.menuTool()->consoleWindowObject()->visibility() == QWindow::Maximized; }, 5000))
            return false;
        NetHostPart *net = app.netHost();
        if (!waitFor([&] { return !net->netCardList().isEmpty() && !net->netCardQuerying(); }, 30000))
            return false;
        if (!net->selectedNetCard() || net->selectedNetCard()->ip() != address) {
            if (!clickNamed(QStringLiteral("netCardBox")))
                return false;
            QQuickItem *entry = nullptr;
            const bool listed = waitFor(
                [&] {
                    for (QQuickWindow *w : windows())
                        if (QQuickItem *i = findText(w->contentItem(), address))
                            return (entry = i) != nullptr;
                    return false;
                },
                5000);
            if (!listed || !click(entry))
                return false;
        }
        // A new team in the editor, named from the keyboard.
        if (!clickNamed(QStringLiteral("newTeamButton")) || !clickNamed(QStringLiteral("teamNameField")))
            return false;
        type(QStringLiteral("Class 8"));
        if (!clickNamed(QStringLiteral("teamSaveButton")))
            return false;
        // The class's password, before the class starts: the students type it at their login.
        if (!clickNamed(QStringLiteral("classPasswordField")))
            return false;
        type(QStringLiteral("pw8"));
        key(QStringLiteral("Return"));
        if (!waitFor([&] { return app.memberPart()->password() == QLatin1String("pw8"); }, 5000))
            return false;
        if (!clickNamed(QStringLiteral("startTeam0")))
            return false;
        return waitFor([&] { return app.dispatchService()->started(); }, 10000);
    }

    int online() const
    {
        int n = 0;
        for (CentralSeat_VModel *t : app.memberPart()->seatList())
            n += t->online() ? 1 : 0;
        return n;
    }

    bool signIn()
    {
        if (!toLauncher() || !clickNamed(QStringLiteral("signInButton")))
            return false;
        if (!waitFor([] { return find(QStringLiteral("centralSignInView")); }, 5000))
            return false;
        const bool both = waitFor([] { return anyWindowShows(QStringLiteral("已签到 2 / ")); }, 60000);
        shoot(QStringLiteral("signin"));
        return both && clickNamed(QStringLiteral("signInStop")) && clickNamed(QStringLiteral("signInClose"));
    }

    bool announce()
    {
        // Back from the launcher (over the console's middle since the sign-in) by a click on the
        // console itself: the console comes to the front, and the editor is not under the launcher.
        if (!clickNamed(QStringLiteral("consoleNav4")) || !clickNamed(QStringLiteral("announcementButton")))
            return false;
        if (!clickNamed(QStringLiteral("newAnnouncementButton")) || !clickNamed(QStringLiteral("announcementTagField")))
            return false;
        type(QStringLiteral("Outing"));
        clickNamed(QStringLiteral("announcementTitleField"));
        type(QStringLiteral("Spring outing"));
        clickNamed(QStringLiteral("announcementContentField"));
        type(QStringLiteral("Bring water and a hat."));
        if (!clickNamed(QStringLiteral("announcementSaveButton")) || !clickNamed(QStringLiteral("announcementLoad0")))
            return false;
        const bool shown = waitFor([] { return anyWindowShows(QStringLiteral("Spring outing")); }, 5000);
        shoot(QStringLiteral("announcement"));
        return shown && clickNamed(QStringLiteral("announcementClose"));
    }

    bool collect()
    {
        if (!clickNamed(QStringLiteral("allowUploadSwitch")))
            return false;
        if (!waitFor([&] { return app.memberPart()->allowUpload(); }, 5000))
            return false;
        // Both students' files arrive in the collection folder (beside their side files).
        const QString folder = StorageGlobal::instance().collectContent()->fileCollectionDir();
        auto collected = [&] {
            QStringList files;
            QDirIterator it(folder, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!path.contains(QLatin1String("/FileMeta/")))
                    files << path;
            }
            return files;
        };
        const bool got = waitFor([&] { return collected().size() >= 2; }, 90000);
        // The collected-files page lists them.
        clickNamed(QStringLiteral("consoleNav5"));
        waitFor([&] { return anyWindowShows(QStringLiteral("homework")); }, 15000);
        shoot(QStringLiteral("collected"));
        for (const QString &path : collected())
            say(QStringLiteral("collected ") + path);
        return got;
    }

    bool responder()
    {
        if (!toLauncher() || !clickNamed(QStringLiteral("responderButton")) || !clickNamed(QStringLiteral("responderActivate")))
            return false;
        ResponderModule *m = app.responderModule();
        if (!waitFor([&] { return m->responses().size() >= 2; }, 60000))
            return false;
        if (!clickNamed(QStringLiteral("gradeRight0")) || !clickNamed(QStringLiteral("gradeWrong1")))
            return false;
        const bool graded = waitFor([&] { return m->responses().at(0)->grade() == 1 && m->responses().at(1)->grade() == 0; }, 5000);
        shoot(QStringLiteral("responder"));
        say(QStringLiteral("graded %1:%2 %3:%4")
                .arg(m->responses().at(0)->column())
                .arg(m->responses().at(0)->grade())
                .arg(m->responses().at(1)->column())
                .arg(m->responses().at(1)->grade()));
        // The seats show their grades before the round closes.
        pause(4000);
        return graded && clickNamed(QStringLiteral("responderStop"));
    }

    QQuickWindow *monitorWindowOf(CentralSeat_VModel *seat)
    {
        for (QQuickWindow *w : windows())
            if (w->objectName() == QLatin1String("monitorDesktopWindow") && w->property("seat").value<QObject *>() == seat)
                return w;
        return nullptr;
    }

    // The seat's tile menu (a right click on the tile), then its "监控": the seat's desktop in a
    // window of its own, once it shows a picture. The menu must not open under another window.
    QQuickWindow *watch(CentralSeat_VModel *seat)
    {
        QQuickItem *tile = find(QStringLiteral("seatTile_%1_%2").arg(seat->row()).arg(seat->column()));
        if (!click(tile, 3))
            return nullptr;
        QQuickItem *entry = nullptr;
        if (!waitFor([&] { return (entry = find(QStringLiteral("seatMenuMonitor"))) != nullptr; }, 5000))
            return nullptr;
        // The menu's list (the entries lie in its content item).
        QQuickItem *menu = entry->parentItem() && entry->parentItem()->parentItem() ? entry->parentItem()->parentItem() : entry;
        const QPointF corners[] = {menu->mapToGlobal(QPointF(2, 2)), menu->mapToGlobal(QPointF(menu->width() - 2, 2)),
                                   menu->mapToGlobal(QPointF(2, menu->height() - 2)),
                                   menu->mapToGlobal(QPointF(menu->width() - 2, menu->height() - 2))};
        for (const QPointF &corner : corners) {
            const QString cover = coverOf(menu, corner.toPoint());
            if (!cover.isEmpty()) {
                say(QStringLiteral("covered seatMenu by ") + cover);
                return nullptr;
            }
        }
        if (!click(entry))
            return nullptr;
        QQuickWindow *window = nullptr;
        QObject *render = nullptr;
        if (!waitFor([&] { return (window = monitorWindowOf(seat)) != nullptr; }, 10000))
            return nullptr;
        render = window->findChild<QObject *>(QStringLiteral("monitorRender"));
        if (!waitFor([&] { return render && render->property("isRendered").toBool(); }, 90000))
            return nullptr;
        return window;
    }

    // Both students' desktops watched: the second window opens beside the first, both whole on
    // the screen; the console, clicked, comes back over the first for the second seat's menu, and
    // the first, clicked, comes back over the console. Both windows' "关闭" end the watch.
    bool monitor()
    {
        QList<CentralSeat_VModel *> seats = app.memberPart()->seatList();
        if (seats.size() < 2 || !clickNamed(QStringLiteral("consoleNav4")))
            return false;
        QQuickWindow *first = watch(seats.at(0));
        if (!first)
            return false;
        // The first window lies over the seat map: a click on the console's caption brings the
        // console up again, as the teacher would.
        QQuickItem *head = find(QStringLiteral("consoleHead"));
        bool raised = false;
        for (qreal x = head->width() - 260; x > head->width() / 2 && !raised; x -= 60) {
            const QPointF at = head->mapToGlobal(QPointF(x, head->height() / 2));
            if (coverOf(head, at.toPoint()).isEmpty()) {
                xdotool({QStringLiteral("mousemove"), QString::number(int(at.x())), QString::number(int(at.y()))});
                pause(100);
                xdotool({QStringLiteral("click"), QStringLiteral("1")});
                pause(300);
                raised = true;
            }
        }
        QQuickWindow *second = raised ? watch(seats.at(1)) : nullptr;
        // The first window's caption, clicked, brings it up beside the second.
        if (!second || !click(findIn(first->contentItem(), QStringLiteral("monitorTitle"))))
            return false;
        pause(1500);
        const QRect area = first->screen()->availableGeometry();
        const QRect a = first->geometry();
        const QRect b = second->geometry();
        say(QStringLiteral("monitor windows %1,%2 %3x%4 and %5,%6 %7x%8 on %9x%10")
                .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
                .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())
                .arg(area.width()).arg(area.height()));
        shoot(QStringLiteral("monitor-side-by-side"));
        const bool apart = !a.intersects(b) && area.contains(a) && area.contains(b);
        // "关闭" on each window; the activity ends with the last.
        return apart && click(findIn(second->contentItem(), QStringLiteral("monitorCloseButton")))
               && waitFor([&] { return !monitorWindowOf(seats.at(1)); }, 10000)
               && click(findIn(first->contentItem(), QStringLiteral("monitorCloseButton")))
               && waitFor([&] { return !app.monitorMasterModule()->started(); }, 10000);
    }

    // The video page: a film opened there plays to its end; then the network cinema plays another
    // on the seats, and once "结束影院" ends it the page is at rest ("未打开视频", no film named, no
    // time), not back on the film played before.
    bool cinema()
    {
        const QString before = films + QStringLiteral("/lesson.mp4");
        const QString broadcast = films + QStringLiteral("/cinema.mp4");
        if (!clickNamed(QStringLiteral("consoleNav2")) || !waitFor([] { return find(QStringLiteral("videoPage")); }, 10000))
            return false;
        QQuickItem *page = find(QStringLiteral("videoPage"));
        auto player = [page] { return page->property("player").value<MediaPlayer *>(); };
        auto timeShown = [] {
            QQuickItem *time = find(QStringLiteral("videoTime"));
            return time ? time->property("text").toString() : QString();
        };
        if (!clickNamed(QStringLiteral("videoOpenButton")) || !chooseInDialog(before, QString()))
            return false;
        // Opened and played to its end (it plays as soon as it is open).
        if (!waitFor([&] { return player() && player()->opened() && !player()->isPlaying(); }, 60000))
            return false;
        const bool named = waitFor([] { return anyWindowShows(QStringLiteral("lesson.mp4")); }, 5000);
        shoot(QStringLiteral("video-played"));
        say(QStringLiteral("video page after its own play: ") + timeShown());
        VideoLiveModule *live = app.videoLiveModule();
        if (!named || !clickNamed(QStringLiteral("videoCinemaButton")) || !clickNamed(QStringLiteral("videoSeatConfirm")))
            return false;
        if (!clickNamed(QStringLiteral("videoOpenButton")) || !chooseInDialog(broadcast, QString()))
            return false;
        if (!waitFor([&] { return live->playing() && anyWindowShows(QStringLiteral("cinema.mp4")); }, 60000))
            return false;
        shoot(QStringLiteral("cinema-playing"));
        if (!clickNamed(QStringLiteral("videoCinemaEnd")) || !waitFor([&] { return !live->started(); }, 10000))
            return false;
        const bool rest = waitFor(
            [&] {
                return anyWindowShows(QStringLiteral("未打开视频")) && timeShown() == QLatin1String("00:00 / 00:00")
                       && !anyWindowShows(QStringLiteral("lesson.mp4")) && !anyWindowShows(QStringLiteral("cinema.mp4"));
            },
            5000);
        shoot(QStringLiteral("cinema-ended"));
        say(QStringLiteral("video page after the cinema: ") + timeShown()
            + (anyWindowShows(QStringLiteral("未打开视频")) ? QStringLiteral(" 未打开视频") : QString())
            + (anyWindowShows(QStringLiteral("lesson.mp4")) ? QStringLiteral(" lesson.mp4") : QString()));
        return rest;
    }

    // A stroke drawn on the whiteboard with the mouse.
    bool draw()
    {
        if (!clickNamed(QStringLiteral("consoleNav1")))
            return false;
        QQuickItem *canvas = nullptr;
        if (!waitFor([&] { return (canvas = find(QStringLiteral("canvas"))) && !find(QStringLiteral("busy")); }, 20000))
            return false;
        const QPointF from = canvas->mapToGlobal(QPointF(canvas->width() / 3, canvas->height() / 3));
        // Pressed, moved in steps and released, the program running between the steps.
        xdotool({QStringLiteral("mousemove"), QString::number(int(from.x())), QString::number(int(from.y()))});
        pause(100);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= 10; ++i) {
            xdotool({QStringLiteral("mousemove"), QString::number(int(from.x()) + 30 * i),
                     QString::number(int(from.y()) + 8 * i)});
            pause(30);
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        pause(200);
        return waitFor([] { return anyWindowShows(QStringLiteral("保存 (1)")); }, 5000);
    }

    // Closing the console asks about the unsaved ink (saved here), then about the running class;
    // the class ends only when confirmed.
    bool closeAsks()
    {
        if (!draw() || !clickNamed(QStringLiteral("consoleClose")) || !clickNamed(QStringLiteral("consoleClose")))
            return false;
        if (!waitFor([] { return find(QStringLiteral("unsavedSave")); }, 5000))
            return false;
        shoot(QStringLiteral("close-unsaved-ink"));
        if (!clickNamed(QStringLiteral("unsavedSave")))
            return false;
        if (!waitFor([] { return find(QStringLiteral("endSessionConfirm")); }, 5000))
            return false;
        shoot(QStringLiteral("close-asks"));
        if (!app.dispatchService()->started())
            return false;
        return clickNamed(QStringLiteral("endSessionConfirm"))
               && waitFor([&] { return !app.dispatchService()->started(); }, 10000);
    }

    // Closing the launcher leaves the console and its class as they are.
    bool closeLauncher()
    {
        if (!toLauncher() || !clickNamed(QStringLiteral("bootClose")))
            return false;
        if (!waitFor([&] { return !app.menuTool()->bootWindowObject(); }, 5000))
            return false;
        pause(2000);
        return app.dispatchService()->started() && app.menuTool()->consoleWindowObject();
    }

    bool teach()
    {
        if (!step(QStringLiteral("class-started"), startClass()))
            return false;
        shoot(QStringLiteral("class"));
        if (!step(QStringLiteral("seats-online"), waitFor([&] { return online() >= 2; }, 90000)))
            return false;
        shoot(QStringLiteral("seats-online"));
        return step(QStringLiteral("signin"), signIn()) && step(QStringLiteral("announcement"), announce())
               && step(QStringLiteral("collected"), collect()) && step(QStringLiteral("responder"), responder())
               && step(QStringLiteral("monitor"), monitor()) && step(QStringLiteral("cinema"), cinema())
               && step(QStringLiteral("launcher-closed"), closeLauncher()) && step(QStringLiteral("close-asks"), closeAsks());
    }

    // ---- a student ----

    bool logIn()
    {
        if (!clickNamed(QStringLiteral("navEntry7")) || !waitFor([] { return find(QStringLiteral("coopHome")); }, 10000))
            return false;
        shoot(QStringLiteral("searching"));
        if (!clickNamed(QStringLiteral("connectHost0"), 60000))
            return false;
        const QString cell = QStringLiteral("seatCell_1_%1").arg(seat);
        if (!clickNamed(cell, 30000) || !clickNamed(QStringLiteral("loginPasswordField")))
            return false;
        // The first student mistypes the class password: refused, and the field keeps it.
        if (seat == 1) {
            type(QStringLiteral("wrong"));
            if (!clickNamed(QStringLiteral("loginButton")))
                return false;
            const bool refused = waitFor(
                [&] {
                    return app.seatLogin()->loginStatus() == -2 && !app.seatAgent()->isRunning()
                           && anyWindowShows(QStringLiteral("密码错误"));
                },
                30000);
            QQuickItem *field = find(QStringLiteral("loginPasswordField"));
            const bool kept = field && field->property("text").toString() == QLatin1String("wrong");
            shoot(QStringLiteral("login-refused"));
            if (!step(QStringLiteral("password-refused"), refused && kept) || !clickNamed(QStringLiteral("loginPasswordField")))
                return false;
            key(QStringLiteral("ctrl+a"));
        }
        type(QStringLiteral("pw8"));
        if (!clickNamed(QStringLiteral("loginButton")))
            return false;
        const bool in = waitFor([&] { return app.seatLogin()->loginStatus() == 1 && app.seatLogin()->loginConfirmed(); }, 30000);
        shoot(QStringLiteral("login-password"));
        return in;
    }

    bool signInAsStudent()
    {
        if (!clickNamed(QStringLiteral("signInAnswer"), 90000))
            return false;
        const bool signed_ = waitFor([&] { return app.signInResponseModule()->rank() > 0; }, 10000);
        shoot(QStringLiteral("signin"));
        return signed_;
    }

    bool readAnnouncement()
    {
        // The second student has gone to the received files when the announcement comes: a cue
        // leads back to the home page. On the home page it opens by itself (a pop-up: its texts
        // are shown).
        if (seat == 2) {
            if (!waitFor([] { return !find(QStringLiteral("signInSlot")); }, 30000) || !clickNamed(QStringLiteral("consoleNav8")))
                return false;
            if (!waitFor([] { return find(QStringLiteral("announcementCueOpen")); }, 90000))
                return false;
            shoot(QStringLiteral("announcement-cue"));
            if (!clickNamed(QStringLiteral("announcementCueOpen")))
                return false;
        }
        if (!waitFor([] { return anyWindowShows(QStringLiteral("Bring water and a hat.")); }, 90000))
            return false;
        shoot(QStringLiteral("announcement"));
        key(QStringLiteral("Escape"));
        return waitFor([] { return !anyWindowShows(QStringLiteral("Bring water and a hat.")); }, 5000);
    }

    bool upload()
    {
        if (!clickNamed(QStringLiteral("openUploadsButton")))
            return false;
        if (!waitFor([] { return anyWindowShows(QStringLiteral("允许上传")); }, 90000))
            return false;
        if (!clickNamed(QStringLiteral("addFileButton")) || !chooseInDialog(file, QStringLiteral("file-dialog")))
            return false;
        if (!waitFor([&] { return anyWindowShows(QFileInfo(file).completeBaseName()); }, 10000))
            return false;
        if (!clickNamed(QStringLiteral("uploadButton")))
            return false;
        const bool done = waitFor([] { return anyWindowShows(QStringLiteral("上传完成")); }, 90000);
        shoot(QStringLiteral("uploaded"));
        // The first student leaves the upload panel open: the next activity opens over it.
        if (seat != 1)
            key(QStringLiteral("Escape"));
        return done;
    }

    bool answerResponder()
    {
        ResponderResponseModule *m = app.responderResponseModule();
        if (!waitFor([&] { return m->started() && m->checkCount() > 0; }, 120000))
            return false;
        // The seats press one after the other, so that the ranks follow the seats.
        pause(1500 * seat);
        if (!clickNamed(QStringLiteral("responderAnswer%1").arg(m->checkIndex()))) {
            shoot(QStringLiteral("responder-unanswered"));
            return false;
        }
        if (!waitFor([&] { return m->grade() >= 0; }, 60000)) {
            say(QStringLiteral("responder checked %1 rank %2").arg(m->checked() ? 1 : 0).arg(m->rank()));
            shoot(QStringLiteral("responder-ungraded"));
            return false;
        }
        shoot(QStringLiteral("responder"));
        say(QStringLiteral("grade %1 rank %2").arg(m->grade()).arg(m->rank()));
        return true;
    }

    // The responder's result stays open after the round until the teacher ends the class: then it
    // closes, and nothing of the lesson is left over the console.
    bool classEnds()
    {
        if (!waitFor([] { return find(QStringLiteral("responderSlot")); }, 10000))
            return false;
        // The teacher's steps after the responder (watching both desktops, closing) can take
        // minutes on a busy machine: the wait ends at the latest with the node's own time.
        if (!waitFor([&] { return app.seatLogin()->loginStatus() != 1; }, 400000))
            return false;
        const bool closed = waitFor([] { return !find(QStringLiteral("responderSlot")); }, 5000);
        shoot(QStringLiteral("class-ended"));
        return closed;
    }

    // A student who logs in after the teacher ended and closed the sign-in finds the class as it
    // is: logged in, and nothing of the sign-in, neither its view nor "签到中" on the home page.
    // What came before the login has arrived once the login is confirmed.
    bool lateLogIn()
    {
        if (!logIn())
            return false;
        const bool current = !app.signInResponseModule()->started() && !find(QStringLiteral("signingInText"))
                             && !find(QStringLiteral("signInSlot")) && anyWindowShows(QStringLiteral("登录成功"));
        shoot(QStringLiteral("late-login"));
        return current;
    }

    bool learn()
    {
        if (late)
            return step(QStringLiteral("late-login"), lateLogIn());
        return step(QStringLiteral("login"), logIn()) && step(QStringLiteral("signin"), signInAsStudent())
               && step(QStringLiteral("announcement"), readAnnouncement()) && step(QStringLiteral("upload"), upload())
               && step(QStringLiteral("responder"), answerResponder()) && step(QStringLiteral("class-ended"), classEnds());
    }

    static QQuickItem *findText(QQuickItem *root, const QString &text)
    {
        if (!root->isVisible())
            return nullptr;
        if (root->property("text").toString().contains(text) && root->inherits("QQuickAbstractButton"))
            return root;
        const QList<QQuickItem *> children = root->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findText(child, text))
                return found;
        }
        return nullptr;
    }
};

} // namespace

static int runNode(int argc, char **argv)
{
    qInstallMessageHandler(onMessage);
    // As main starts the program.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Vorelind"));
    app.setApplicationName(QStringLiteral("VorelindKestranel"));
    AppTranslations translations;
    translations.install(&app);
    QHotkeyFilter hotkeyFilter;
    app.installNativeEventFilter(&hotkeyFilter);

    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("role"), QStringLiteral("central or seat"), QStringLiteral("role")},
                       {QStringLiteral("address"), QStringLiteral("the central's card address"), QStringLiteral("a")},
                       {QStringLiteral("seat"), QStringLiteral("the student's column"), QStringLiteral("n"), QStringLiteral("1")},
                       {QStringLiteral("file"), QStringLiteral("the student's upload"), QStringLiteral("path")},
                       {QStringLiteral("late"), QStringLiteral("a student who comes after the sign-in")},
                       {QStringLiteral("films"), QStringLiteral("the teacher's films"), QStringLiteral("dir")},
                       {QStringLiteral("shots"), QStringLiteral("screenshot folder"), QStringLiteral("dir")},
                       {QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("300")}});
    parser.process(app);
    const bool central = parser.value(QStringLiteral("role")) == QLatin1String("central");
    g_shots = parser.value(QStringLiteral("shots"));
    QDir().mkpath(g_shots);

    AppComposition::Options options;
    options.hotkeys = &hotkeyFilter;
    AppComposition composition(options);
    composition.start();

    Lesson lesson{composition, parser.value(QStringLiteral("address")), parser.value(QStringLiteral("file")),
                  parser.value(QStringLiteral("seat")).toInt(), parser.isSet(QStringLiteral("late")),
                  parser.value(QStringLiteral("films"))};
    g_name = central ? QStringLiteral("central") : QStringLiteral("seat%1").arg(lesson.seat);
    say(QStringLiteral("database %1").arg(StorageGlobal::instance().databasePath()));

    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, [] {
        say(QStringLiteral("out of time"));
        QCoreApplication::exit(2);
    });
    QTimer::singleShot(500, &app, [&] {
        if (!waitFor([] { return find(QStringLiteral("consolePanelPage")); }, 20000)) {
            say(QStringLiteral("step launcher timeout"));
            QCoreApplication::exit(1);
            return;
        }
        shoot(QStringLiteral("launcher"));
        const bool ok = central ? lesson.teach() : lesson.learn();
        if (ok)
            say(QStringLiteral("lesson done"));
        // A student stays until the teacher's grade has been shown; then both leave.
        QTimer::singleShot(central ? 500 : 3000, &app, [ok] { QCoreApplication::exit(ok ? 0 : 1); });
    });
    const int rc = app.exec();
    composition.dispatchService()->stop();
    return rc;
}

int main(int argc, char **argv)
{
    // Ends as the program does, once everything of the run has ended.
    ProcessExit::leave(runNode(argc, argv));
}
