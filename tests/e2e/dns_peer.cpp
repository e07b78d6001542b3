// One instance on a test host: the real UDP receiver, announcer and listener, with stand-ins for
// the central's network part and session writer. Prints every other instance it hears, once:
//   heard <host name> <version> occupied=<n> free=<n> port=<control-link port> from <address>
// and "self heard" should it ever hear its own announcement.
//   usage: dns_peer --seconds S --version V [--session ADDRESS] [--forge ADDRESS]
#include "core/AppVersion.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/discovery/DnsCaster.h"
#include "net/discovery/DnsDiscovery.h"
#include "net/discovery/IDnsHost.h"
#include "net/discovery/IDnsHostData.h"
#include "net/discovery/IDnsObserver.h"
#include "net/wire/SeatComData.h"
#include "net/udp/TransUdper.h"
#include "net/wire/TransVerify.h"
#include "net/wire/WireConst.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostInfo>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>

#include <cstdio>
#include <cstring>

namespace {

// The network part of a central whose 3 x 4 session has seats (1,1) and (3,4) online and (2,2) free.
class PeerHost : public IDnsHost
{
public:
    explicit PeerHost(const QString &sessionAddress) : address(sessionAddress) {}
    quint16 dnsFilePort() override { return address.isEmpty() ? 0 : 40001; }
    void dnsFillSeats(DnsSeatInfo &info) override
    {
        info.occupiedSeats = {SeatPosition(1, 1), SeatPosition(3, 4)};
        info.freeSeats = {SeatPosition(2, 2)};
    }
    QString dnsNetCardAddress() override { return address; }
    quint16 dnsSeatPort() override { return address.isEmpty() ? 0 : 40002; }
    bool dnsPasswordRequired() override { return false; }
    void dnsStoreSeatFile(const QByteArray &blob, int, DnsSeatInfo &info) override
    {
        const QByteArray key = QCryptographicHash::hash(blob, QCryptographicHash::Md5)
            + QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
        std::memcpy(info.seatFileKey, key.constData(), 48);
    }

private:
    QString address;
};

class PeerHostData : public IDnsHostData
{
public:
    qint64 batch() override { return 1; }
    int seatFileRevision() override { return 1; }
    QByteArray seatFileData() override
    {
        SeatComData chart;
        chart.rowCount = 3;
        chart.columnCount = 4;
        chart.seats = {SeatData(1, 1, QStringLiteral("a")), SeatData(2, 2, QStringLiteral("b")),
                       SeatData(3, 4, QStringLiteral("c"))};
        return chart.toByteArray();
    }
    int rowCount() override { return 3; }
    int columnCount() override { return 4; }
};

class PrintingObserver : public IDnsObserver
{
public:
    explicit PrintingObserver(const QString &ownName) : ownName(ownName) {}
    void onAnnouncement(const QList<DnsAnnouncement *> &announcements) override
    {
        for (const DnsAnnouncement *a : announcements) {
            const QString line = QStringLiteral("heard %1 %2 occupied=%3 free=%4 port=%5 from %6")
                                     .arg(a->notice.hostName.toString(), a->notice.version.toString())
                                     .arg(a->seatInfo.occupiedSeats.size())
                                     .arg(a->seatInfo.freeSeats.size())
                                     .arg(a->seatInfo.seatPort)
                                     .arg(QString::fromUtf8(a->senderAddress));
            if (a->notice.hostName.toString() == ownName)
                std::printf("self heard\n");
            if (!printed.contains(line)) {
                printed.insert(line);
                std::printf("%s\n", qPrintable(line));
                std::fflush(stdout);
            }
        }
    }

private:
    QString ownName;
    QSet<QString> printed;
};

// An announcement with a tag under a key the instances do not share.
void sendForged(const QString &fromAddress)
{
    DnsAnnouncement a;
    const QByteArray id = QUuid::createUuid().toRfc4122();
    std::memcpy(a.identity.casterId, id.constData(), 16);
    TransVerify(QByteArray(WireConst::LinkKeySize, 'z')).sign(a.identity.casterId, a.identity.tag);
    a.notice.hostName.setText(QStringLiteral("forger"));
    a.notice.version = AppVersion(9, 9, 9, 9);
    if (!a.compose())
        return;
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(fromAddress), 0))
        return;
    socket.writeDatagram(reinterpret_cast<const char *>(a.datagram.data), a.datagram.length,
                         QHostAddress(QString::fromLatin1(WireConst::DiscoveryGroup)), WireConst::DiscoveryPort);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("8")},
                       {QStringLiteral("version"), QStringLiteral("version"), QStringLiteral("v"), QStringLiteral("1.6.2.0")},
                       {QStringLiteral("session"), QStringLiteral("session card address"), QStringLiteral("address")},
                       {QStringLiteral("forge"), QStringLiteral("send forged tags from"), QStringLiteral("address")}});
    parser.process(app);

    AppVersion version;
    version.parse(parser.value(QStringLiteral("version")));
    const QUuid uuid = QUuid::createUuid();

    TransUdper udper(true);
    udper.start(QString::fromLatin1(WireConst::DiscoveryGroup), QStringLiteral("0.0.0.0"), WireConst::DiscoveryPort, 0, true);

    PeerHost host(parser.value(QStringLiteral("session")));
    PeerHostData hostData;
    DnsCaster caster(uuid, version);
    caster.setHost(&host, &hostData);
    caster.start();

    DnsDiscovery discovery(uuid, &udper);
    PrintingObserver observer(QHostInfo::localHostName());
    discovery.addObserver(&observer);
    discovery.start();

    QTimer forger;
    const QString forgeFrom = parser.value(QStringLiteral("forge"));
    if (!forgeFrom.isEmpty()) {
        QObject::connect(&forger, &QTimer::timeout, [forgeFrom] { sendForged(forgeFrom); });
        forger.start(500);
    }

    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    forger.stop();
    discovery.stop();
    caster.stop();
    udper.stop();
    std::printf("net error=%d forged dropped=%llu own dropped=%llu\n", udper.netError() ? 1 : 0,
                static_cast<unsigned long long>(discovery.forgedDropped()),
                static_cast<unsigned long long>(discovery.ownDropped()));
    return udper.netError() ? 2 : rc;
}
