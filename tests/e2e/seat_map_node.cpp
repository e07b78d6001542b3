// The central of the seat-map test: the program's own composition with its windows, on an X
// display. It makes a team in the team editor, opens the console on the seat map and works the
// class through the page models the QML pages use: it loads the team (starting the session),
// accepts the first name request, then logs that seat out and shuts the next one down.
//   seat_map_node --address A --seconds S --screenshot FILE
// With --reports it only watches the seats' screen and power reports on their tiles (the seat
// map's 屏幕 switch on), reading the tiles back from the window:
//   screen <row> <column> <file name> previous <gone|kept|none> shown <0|1> fits <0|1>
//   power <row> <column> <ac line status> <battery percent> tile <the tile's power text>
// Prints:
//   team <id> <rows>x<columns> seats=<n>
//   session <started|refused>
//   login <row> <column> from <address>      offline <row> <column>
//   screenshot <file>                        once two seats are online
//   share button enabled <0|1> fits <0|1>    the seat map's "同屏", when the screenshot is taken
//   name request <row> <column> <name>       name accepted <row> <column> <name>
//   logout <row> <column>                    shutdown <row> <column> state <power state>
//   qml-warning <text>                       any warning of a QML file
// With --commands FILE the teacher also watches seats' desktops through the windows
// (MonitorCentralPage.h), its window pictures saved in the --shots folder; with --camera as well,
// the commands watch the seats' cameras and share this PC's camera instead (CameraCentralPage.h).
#include "CameraCentralPage.h"
#include "GuiWatchdog.h"
#include "MonitorCentralPage.h"
#include "QuickItems.h"

#include "app/AppComposition.h"
#include "classroom/central/session/CentralParts.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/session/ILinkLogPage.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/NameEdit_SubPageVModel.h"
#include "classroom/central/session/NetCardIp_VModel.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "classroom/central/roster/SeatHost_PageVModel.h"
#include "classroom/central/roster/TeamEdit_SubPageVModel.h"
#include "core/FramelessWindow.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "core/MenuToolPart.h"
#include "platform/ProcessExit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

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

// The link-log page's place: a QObject, as the page model is.
class LinkLog : public QObject, public ILinkLogPage
{
public:
    explicit LinkLog(MemberPart *roster) : roster(roster) {}
    void sessionStarted(qint64) override {}
    void seatOnline(int row, int column, qint64) override
    {
        CentralSeat_VModel *seat = roster->seatAt(row, column);
        say(QStringLiteral("login %1 %2 from %3").arg(row).arg(column).arg(seat ? seat->ip() : QString()));
    }
    void seatOffline(int row, int column, qint64) override { say(QStringLiteral("offline %1 %2").arg(row).arg(column)); }

private:
    MemberPart *roster;
};

} // namespace

static int runNode(int argc, char **argv)
{
    qInstallMessageHandler(onMessage);
    QApplication app(argc, argv);
    // A GUI thread that stops turning prints every thread's stack at once.
    GuiWatchdog watchdog;
    app.setOrganizationName(QStringLiteral("Vorelind"));
    app.setApplicationName(QStringLiteral("VorelindKestranel"));
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("address"), QStringLiteral("session card address"), QStringLiteral("a")},
                       {QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("60")},
                       {QStringLiteral("screenshot"), QStringLiteral("picture of the seat map"), QStringLiteral("file")},
                       {QStringLiteral("commands"), QStringLiteral("monitoring actions, appended as they come"), QStringLiteral("file")},
                       {QStringLiteral("shots"), QStringLiteral("folder of the monitor windows' pictures"), QStringLiteral("dir")},
                       {QStringLiteral("camera"), QStringLiteral("the commands are the camera windows' and page's")},
                       {QStringLiteral("reports"), QStringLiteral("watch the seats' screen and power reports")}});
    parser.process(app);
    const QString address = parser.value(QStringLiteral("address"));

    AppComposition composition(AppComposition::Options{});
    composition.start();
    NetHostPart *net = composition.netHost();
    MemberPart *roster = composition.memberPart();
    SeatDispatchService *session = composition.dispatchService();
    const CentralParts parts{session, roster, net, composition.menuArg()};
    say(QStringLiteral("store %1").arg(net->rootFolder()));

    LinkLog linkLog(roster);
    session->setLinkLogPage(&linkLog);

    // The console on the seat map, as the teacher opens it, moved to the left edge of the screen so
    // that the seats' windows the tests open at the right edge lie beside it: a click on the console
    // brings it to the front, and it would hide them.
    composition.menuConsole()->setNavNumber(4);
    composition.menuTool()->toConsole();
    if (FramelessWindow *console = composition.menuTool()->consoleWindowObject())
        console->setPosition(0, console->y());

    SeatHost_PageVModel page;
    page.setParts(parts);
    page.componentLoad();
    page.addPassword(QStringLiteral(" pw "));
    page.addUser(QStringLiteral("Teacher Han"));

    // A new team in the editor: one row of five with three seats, made two rows of three.
    composition.menuArg()->setEditTeamId(0);
    TeamEdit_SubPageVModel editor;
    editor.setParts(parts);
    editor.componentLoad();
    editor.setTeamName(QStringLiteral("  Class 8 "));
    const bool sized = editor.editColumnCount(3) && editor.editRowCount(2);
    editor.save();
    const qlonglong teamId = composition.menuArg()->editTeamId();
    say(QStringLiteral("team %1 %2x%3 seats=%4 %5")
            .arg(teamId)
            .arg(editor.rowCount())
            .arg(editor.columnCount())
            .arg(editor.cells().size())
            .arg(sized ? QStringLiteral("sized") : QStringLiteral("not sized")));

    NameEdit_SubPageVModel nameDialog;
    nameDialog.setParts(parts);
    nameDialog.componentLoad();

    bool shot = false;
    // The logout and the shutdown wait until both seats are on the map and its picture is taken:
    // a second seat that is slow to start must not find its neighbour's place already free.
    bool pictured = false;
    std::function<void()> finish;
    auto finishWhenReady = [&] {
        if (!finish || !pictured)
            return;
        const std::function<void()> run = std::move(finish);
        finish = nullptr;
        run();
    };
    auto watchTile = [&](CentralSeat_VModel *tile) {
        QObject::connect(tile, &CentralSeat_VModel::onlineChanged, tile, [&, tile] {
            int online = 0;
            for (CentralSeat_VModel *t : roster->seatList())
                online += t->online() ? 1 : 0;
            if (online < 2 || shot)
                return;
            shot = true;
            QTimer::singleShot(1500, &app, [&] {
                FramelessWindow *window = composition.menuTool()->consoleWindowObject();
                const QString file = parser.value(QStringLiteral("screenshot"));
                const bool saved = window && window->grabWindow().save(file);
                say(saved ? QStringLiteral("screenshot %1").arg(file) : QStringLiteral("screenshot failed"));
                // The share button of the seat map, offered while the class runs, inside the window.
                QQuickItem *button = window ? findItem(window->contentItem(), QStringLiteral("shareDesktopButton")) : nullptr;
                if (button) {
                    const QRectF at = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
                    const bool fits = button->isVisible() && QRectF(0, 0, window->width(), window->height()).contains(at);
                    say(QStringLiteral("share button enabled %1 fits %2").arg(int(button->isEnabled())).arg(int(fits)));
                } else {
                    say(QStringLiteral("share button missing"));
                }
                pictured = true;
                finishWhenReady();
            });
        });
        // The log gets the request last, so the request is complete by then.
        QObject::connect(tile, &CentralSeat_VModel::logNameEditChanged, tile, [&, tile] {
            if (!tile->nameEdit())
                return;
            say(QStringLiteral("name request %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(tile->nameEditContent()));
            // The teacher opens the seat's name dialog from the map and accepts.
            composition.menuArg()->setEditSeatId(tile->id());
            nameDialog.tryActive();
            nameDialog.useActiveNameEdit(0);
            say(QStringLiteral("name accepted %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(tile->name()));
            QTimer::singleShot(3000, &app, [&, row = tile->row(), column = tile->column()] {
                finish = [&, row, column] {
                    if (CentralSeat_VModel *seat = roster->seatAt(row, column)) {
                        seat->setSelected(true);
                        page.updateAllCheckStatus();
                        say(QStringLiteral("logout %1 %2").arg(row).arg(column));
                        page.logout();
                    }
                    if (CentralSeat_VModel *next = roster->seatAt(row, column + 1)) {
                        page.shutdown(next);
                        say(QStringLiteral("shutdown %1 %2 state %3").arg(row).arg(column + 1).arg(next->powerState()));
                    }
                };
                finishWhenReady();
            });
        });
    };

    // A tile's item in the console window: the SeatTile whose seat is this one.
    auto tileItem = [&](CentralSeat_VModel *tile, const QString &part) -> QQuickItem * {
        FramelessWindow *window = composition.menuTool()->consoleWindowObject();
        if (!window)
            return nullptr;
        for (QQuickItem *item : findItems(window->contentItem(), part)) {
            QQuickItem *owner = item->parentItem();
            if (owner && owner->property("seat").value<QObject *>() == tile)
                return item;
        }
        return nullptr;
    };
    QHash<CentralSeat_VModel *, QString> lastScreen;
    auto watchReports = [&](CentralSeat_VModel *tile) {
        QObject::connect(tile, &CentralSeat_VModel::screenUrlChanged, tile, [&, tile] {
            const QString path = tile->screenUrl();
            if (path.isEmpty())
                return;
            const QString previous = lastScreen.value(tile);
            lastScreen.insert(tile, path);
            // The picture on the tile once the page had a moment to load it.
            QTimer::singleShot(500, &app, [&, tile, path, previous] {
                FramelessWindow *window = composition.menuTool()->consoleWindowObject();
                QQuickItem *image = tileItem(tile, QStringLiteral("seatScreen"));
                const bool shown = image && image->isVisible() && image->property("status").toInt() == 1
                                   && image->property("source").toUrl().toString().endsWith(QFileInfo(path).fileName());
                bool fits = false;
                if (image && window) {
                    const QRectF at = image->mapRectToScene(QRectF(0, 0, image->width(), image->height()));
                    fits = QRectF(0, 0, window->width(), window->height()).contains(at);
                }
                say(QStringLiteral("screen %1 %2 %3 previous %4 shown %5 fits %6")
                        .arg(tile->row())
                        .arg(tile->column())
                        .arg(QFileInfo(path).fileName(),
                             previous.isEmpty() ? QStringLiteral("none")
                                                : QFile::exists(previous) ? QStringLiteral("kept") : QStringLiteral("gone"))
                        .arg(int(shown))
                        .arg(int(fits)));
            });
        });
        QObject::connect(tile, &CentralSeat_VModel::batteryLifePercentChanged, tile, [&, tile] {
            QTimer::singleShot(300, &app, [&, tile] {
                QQuickItem *text = tileItem(tile, QStringLiteral("seatPower"));
                say(QStringLiteral("power %1 %2 %3 %4 tile %5")
                        .arg(tile->row())
                        .arg(tile->column())
                        .arg(tile->acLineStatus())
                        .arg(tile->batteryLifePercent())
                        .arg(text && text->isVisible() ? text->property("text").toString() : QStringLiteral("-")));
            });
        });
    };
    const bool reports = parser.isSet(QStringLiteral("reports"));
    if (reports)
        roster->configShowScreen(true);

    bool loaded = false;
    QObject::connect(net, &NetHostPart::netCardsChanged, &app, [&] {
        if (loaded)
            return;
        const QList<NetCardIp_VModel *> cards = net->netCardList();
        for (int i = 0; i < cards.size(); ++i)
            if (cards.at(i)->ip() == address)
                net->selectNetCard(i);
        loaded = true;
        const bool started = page.loadTeam(teamId);
        say(started ? QStringLiteral("session started") : QStringLiteral("session refused"));
        for (CentralSeat_VModel *tile : roster->seatList()) {
            if (reports)
                watchReports(tile);
            else
                watchTile(tile);
        }
    });
    net->beginNetCardQuery();

    std::unique_ptr<MonitorCentralPage> monitoring;
    std::unique_ptr<CameraCentralPage> cameras;
    if (parser.isSet(QStringLiteral("commands")) && parser.isSet(QStringLiteral("camera")))
        cameras = std::make_unique<CameraCentralPage>(composition, parser.value(QStringLiteral("commands")),
                                                      parser.value(QStringLiteral("shots")), say);
    else if (parser.isSet(QStringLiteral("commands")))
        monitoring = std::make_unique<MonitorCentralPage>(composition, parser.value(QStringLiteral("commands")),
                                                          parser.value(QStringLiteral("shots")), say);

    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    monitoring.reset();
    cameras.reset();
    session->setLinkLogPage(nullptr);
    session->stop();
    return rc;
}

int main(int argc, char **argv)
{
    // Ends as the program does, once everything of the run has ended.
    ProcessExit::leave(runNode(argc, argv));
}
