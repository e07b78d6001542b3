// The central end of the seat test: the real control-link server and announcer on a 2 x 3 class
// with a fixed seat chart and a seat-login password, standing in for the session service (its
// tick only prints the logins it drains) and for the file service (the chart is filed in a
// folder the seat test copies from).
//   seat_central --address A --store DIR --seconds S [--logout-after S]
// Prints "listening <port>", "login <row> <column> from <address>" per accepted login and, with
// --logout-after, "logout <row> <column>" when it sends the announcement key "../x" and then
// logs the seat out.
#include "core/AppVersion.h"
#include "files/link/DownloadResumeRecord.h"
#include "history/ISeatClocker.h"
#include "net/BasicCommand.h"
#include "net/CallbackCoopName.h"
#include "net/CallbackDirect.h"
#include "net/CallbackSignIn.h"
#include "net/CallbackState.h"
#include "net/CallbackVorelind.h"
#include "net/ContextChannel.h"
#include "net/DnsAnnouncement.h"
#include "net/DnsCaster.h"
#include "net/IDnsHost.h"
#include "net/IDnsHostData.h"
#include "net/ISeatDispatch.h"
#include "net/ISeatFile.h"
#include "net/ISeatLimit.h"
#include "net/LoginCommand.h"
#include "net/SeatComData.h"
#include "net/SeatHostWorker.h"
#include "net/TransUdper.h"
#include "net/WireConst.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr quint32 VersionHigh = (1u << 16) | 6u;
constexpr quint32 VersionLow = 2u << 16;
constexpr int Rows = 2;
constexpr int Columns = 3;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct OpenLimit : ISeatLimit
{
    bool isIpLimited() override { return false; }
    bool matchIp(const QString &) override { return true; }
    bool isMacLimited() override { return false; }
    bool matchMac(const QString &) override { return true; }
};

struct Seat
{
    explicit Seat(SeatPosition p) : position(p) {}
    SeatPosition position;
    OpenLimit limit;
    ContextChannel context;
    CallbackDirect direct;
    CallbackVorelind vorelind;
    CallbackState state;
    CallbackCoopName coopName;
    CallbackSignIn signIn;
};

struct Clocker : ISeatClocker
{
    qint64 identity() override { return 20261214150102123LL; }
    qint64 clockMSecs() override { return QDateTime::currentMSecsSinceEpoch(); }
};

struct Dispatch : ISeatDispatch
{
    void dispatch() override {}
    void instruct() override {}
};

class Chart : public IDnsHostData, public ISeatFile
{
public:
    explicit Chart(const QString &store) : store(store) {}
    qint64 batch() override { return 1; }
    int seatFileRevision() override { return 1; }
    QByteArray seatFileData() override
    {
        SeatComData chart;
        chart.rowCount = Rows;
        chart.columnCount = Columns;
        chart.teamName.setText(QStringLiteral("Class 7"));
        chart.userName.setText(QStringLiteral("Teacher Han"));
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= Columns; ++c)
                chart.seats.append(SeatData(quint32(r), quint32(c), QStringLiteral("Seat %1-%2").arg(r).arg(c)));
        return chart.toByteArray();
    }
    int rowCount() override { return Rows; }
    int columnCount() override { return Columns; }
    int fileOfIdentity(const QString &key) override
    {
        QMutexLocker lock(&mutex);
        return key == published ? 1 : 0;
    }
    void publish(const QByteArray &blob, DnsSeatInfo &info)
    {
        const QByteArray md5 = QCryptographicHash::hash(blob, QCryptographicHash::Md5);
        const QByteArray sha = QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
        std::memcpy(info.seatFileKey, md5.constData(), 16);
        std::memcpy(info.seatFileKey + 16, sha.constData(), 32);
        const QString key = QString::fromLatin1((md5 + sha).toHex());
        DownloadResumeRecord place(store, QStringLiteral("Team"), key);
        QDir().mkpath(QFileInfo(place.metaPath()).path());
        QFile file(place.dataPath());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(blob);
            file.close();
            place.setHashes(reinterpret_cast<const uint8_t *>(md5.constData()),
                            reinterpret_cast<const uint8_t *>(sha.constData()));
            place.totalSize = place.offset = quint64(blob.size());
            place.save();
        }
        QMutexLocker lock(&mutex);
        published = key;
    }

private:
    QString store;
    QMutex mutex;
    QString published;
};

class Host : public IDnsHost
{
public:
    Host(SeatHostWorker &worker, Chart &chart, const QString &address) : worker(worker), chart(chart), address(address) {}
    // The file service is not part of this test; a port tells the announcer one is offered.
    quint16 dnsFilePort() override { return 40001; }
    void dnsFillSeats(DnsSeatInfo &info) override { worker.collectSeats(info.occupiedSeats, info.freeSeats); }
    QString dnsNetCardAddress() override { return address; }
    quint16 dnsSeatPort() override { return worker.seatPort(); }
    bool dnsPasswordRequired() override { return true; }
    void dnsStoreSeatFile(const QByteArray &blob, int, DnsSeatInfo &info) override { chart.publish(blob, info); }

private:
    SeatHostWorker &worker;
    Chart &chart;
    QString address;
};

BasicCommand *headerOnly(quint32 code)
{
    auto *command = new BasicCommand;
    command->head.type = code;
    command->write();
    return command;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("address"), QStringLiteral("session card address"), QStringLiteral("a")},
                       {QStringLiteral("store"), QStringLiteral("published files"), QStringLiteral("dir")},
                       {QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("60")},
                       {QStringLiteral("logout-after"), QStringLiteral("log the seat out"), QStringLiteral("s"), QStringLiteral("0")}});
    parser.process(app);
    const QString address = parser.value(QStringLiteral("address"));

    TransUdper udper(true);
    udper.start(QString::fromLatin1(WireConst::DiscoveryGroup), QStringLiteral("0.0.0.0"), WireConst::DiscoveryPort, 0, true);

    Chart chart(parser.value(QStringLiteral("store")));
    Clocker clocker;
    Dispatch dispatch;
    SeatHostWorker worker(VersionHigh, VersionLow);
    worker.setDispatch(&dispatch);
    worker.setPassword(QStringLiteral("s3cret pw"));
    std::vector<std::unique_ptr<Seat>> seats;
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c) {
            seats.emplace_back(new Seat(SeatPosition(quint8(r), quint8(c))));
            Seat &s = *seats.back();
            worker.addSeat(s.position, &s.limit, &s.context, &s.direct, &s.vorelind, &s.state, &s.coopName, &s.signIn);
        }
    worker.start(address, Rows, Columns, &clocker, &chart);

    Host host(worker, chart, address);
    DnsCaster caster(QUuid::createUuid(), AppVersion(1, 6, 2, 0));
    caster.setHost(&host, &chart);
    caster.start();

    bool announced = false;
    const int logoutAfter = parser.value(QStringLiteral("logout-after")).toInt();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!announced && worker.seatPort() != 0) {
            announced = true;
            say(QStringLiteral("listening %1").arg(worker.seatPort()));
        }
        for (auto &s : seats) {
            while (BasicCommand *c = s->context.inbound().pop()) {
                std::unique_ptr<BasicCommand> command(c);
                if (c->head.type != WireConst::Login)
                    continue;
                const auto *login = static_cast<LoginCmdEvent *>(c);
                say(QStringLiteral("login %1 %2 from %3").arg(s->position.row).arg(s->position.column).arg(login->peerAddress));
                if (logoutAfter <= 0)
                    continue;
                Seat *seat = s.get();
                QTimer::singleShot(logoutAfter * 1000, &app, [&worker, seat] {
                    auto *key = new BasicStringCommand;
                    key->head.type = WireConst::AnnouncementKey;
                    key->text.setText(QStringLiteral("../x"));
                    key->write();
                    if (!seat->direct.post(key))
                        delete key;
                    QTimer::singleShot(1000, [&worker, seat] {
                        say(QStringLiteral("logout %1 %2").arg(seat->position.row).arg(seat->position.column));
                        BasicCommand *logout = headerOnly(WireConst::LoggedOut);
                        if (!seat->direct.post(logout))
                            delete logout;
                        emit worker.toDisconnect(seat->context.channelId());
                    });
                });
            }
        }
    });
    tick.start(20);

    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    tick.stop();
    caster.stop();
    worker.stop();
    worker.clearSeats();
    udper.stop();
    return rc;
}
