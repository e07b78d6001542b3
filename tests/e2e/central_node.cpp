// The central end of the multi-host tests: the program's own composition without its windows,
// driven through the calls the pages make. It scans the network cards and picks the one with
// the given address, loads a 2 x 3 team "Class 7" and starts the class session on it.
//   central_node --address A --seconds S [--password P] [--announcement KEY] [--logout-after S]
// Prints:
//   store <file host folder>            where the seat charts are published
//   files <file host port>
//   listening <seat port>
//   chart <key>                         each seat chart the announcer published
//   login <row> <column> from <address>
//   offline <row> <column>
//   handsup <row> <column> <number>
//   logout <row> <column>               with --logout-after, that long after a login
#include "app/AppComposition.h"
#include "classroom/central/CentralSeat_VModel.h"
#include "classroom/central/CentralTeamDBModel.h"
#include "classroom/central/ILinkLogPage.h"
#include "classroom/central/MemberPart.h"
#include "classroom/central/NetCardIp_VModel.h"
#include "classroom/central/NetHostPart.h"
#include "classroom/central/SeatDispatchService.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FtpHostWorker.h"
#include "net/SeatHostWorker.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class LinkLog : public ILinkLogPage
{
public:
    LinkLog(MemberPart *roster, int logoutAfter) : roster(roster), logoutAfter(logoutAfter) {}
    void sessionStarted(qint64) override {}
    void seatOnline(int row, int column, qint64) override
    {
        CentralSeat_VModel *seat = roster->seatAt(row, column);
        say(QStringLiteral("login %1 %2 from %3").arg(row).arg(column).arg(seat ? seat->ip() : QString()));
        if (logoutAfter <= 0)
            return;
        QTimer::singleShot(logoutAfter * 1000, roster, [this, row, column] {
            if (CentralSeat_VModel *seat = roster->seatAt(row, column)) {
                say(QStringLiteral("logout %1 %2").arg(row).arg(column));
                roster->logout(seat);
            }
        });
    }
    void seatOffline(int row, int column, qint64) override { say(QStringLiteral("offline %1 %2").arg(row).arg(column)); }

private:
    MemberPart *roster;
    int logoutAfter;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Vorelind"));
    app.setApplicationName(QStringLiteral("VorelindKestranel"));
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("address"), QStringLiteral("session card address"), QStringLiteral("a")},
                       {QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("60")},
                       {QStringLiteral("password"), QStringLiteral("seat-login password"), QStringLiteral("p")},
                       {QStringLiteral("announcement"), QStringLiteral("announcement key"), QStringLiteral("k")},
                       {QStringLiteral("logout-after"), QStringLiteral("log a seat out"), QStringLiteral("s"), QStringLiteral("0")}});
    parser.process(app);
    const QString address = parser.value(QStringLiteral("address"));

    AppComposition composition(AppComposition::Options{false});
    composition.start();
    NetHostPart *net = composition.netHost();
    MemberPart *roster = composition.memberPart();
    SeatDispatchService *session = composition.dispatchService();
    say(QStringLiteral("store %1").arg(net->rootFolder()));

    roster->configPassword(parser.value(QStringLiteral("password")));
    roster->configUserName(QStringLiteral("Teacher Han"));
    LinkLog linkLog(roster, parser.value(QStringLiteral("logout-after")).toInt());
    session->setLinkLogPage(&linkLog);

    CentralTeamDBModel team;
    team.setId(1);
    team.setName(QStringLiteral("Class 7"));
    team.setRowCount(2);
    team.setColumnCount(3);
    team.setMemberCount(6);

    auto startSession = [&] {
        const QList<NetCardIp_VModel *> cards = net->netCardList();
        for (int i = 0; i < cards.size(); ++i)
            if (cards.at(i)->ip() == address)
                net->selectNetCard(i);
        QList<CentralSeat_VModel *> tiles;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) {
                auto *tile = new CentralSeat_VModel;
                tile->setRow(r);
                tile->setColumn(c);
                tile->setName(QStringLiteral("Seat %1-%2").arg(r).arg(c));
                // The number follows the flag, so the line waits for it.
                QObject::connect(tile, &CentralSeat_VModel::handsUpNumberChanged, [tile] {
                    if (tile->handsUp())
                        say(QStringLiteral("handsup %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(tile->handsUpNumber()));
                });
                tiles << tile;
            }
        if (!session->start(tiles, &team, parser.value(QStringLiteral("announcement")))) {
            say(QStringLiteral("start refused"));
            qDeleteAll(tiles);
            QTimer::singleShot(0, &app, [&app] { app.exit(2); });
        }
    };
    // A scan that found adapters publishes them and selects the first.
    QObject::connect(net, &NetHostPart::netCardsChanged, [&] { startSession(); });
    net->beginNetCardQuery();

    QStringList charts;
    QTimer watch;
    bool listening = false;
    bool serving = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The file host listens from start-up; the announcer publishes its port.
        if (!serving && composition.ftpHost()->port() != 0) {
            serving = true;
            say(QStringLiteral("files %1").arg(composition.ftpHost()->port()));
        }
        if (!listening && composition.seatHost()->seatPort() != 0) {
            listening = true;
            say(QStringLiteral("listening %1").arg(composition.seatHost()->seatPort()));
        }
        for (const QString &chart : QDir(net->teamFolder()).entryList(QDir::Files)) {
            // Reported once published: its sidecar tells the file host the chart is whole.
            const DownloadResumeRecord published(net->rootFolder(), QStringLiteral("Team"), chart);
            if (!charts.contains(chart)
                && published.holdsComplete(quint64(QFileInfo(published.dataPath()).size()))) {
                charts << chart;
                say(QStringLiteral("chart %1").arg(chart));
            }
        }
    });
    watch.start(50);

    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    watch.stop();
    session->stop();
    return rc;
}
