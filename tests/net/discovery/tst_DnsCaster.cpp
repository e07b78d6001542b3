#include "core/AppSettings.h"
#include "core/ByteCodec.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/discovery/DnsCaster.h"
#include "net/discovery/DnsDiscovery.h"
#include "net/discovery/IDnsHost.h"
#include "net/discovery/IDnsHostData.h"
#include "net/discovery/IDnsObserver.h"
#include "net/wire/SeatComData.h"
#include "net/wire/TransVerify.h"
#include "net/udp/TransUdper.h"
#include "platform/NetworkAdapters.h"

#include <QCryptographicHash>
#include <QHostInfo>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <cstring>

// The announcer and the listener on loopback, with stand-ins for the central's network part and
// session writer, an injected adapter list and a shortened period.
class tst_DnsCaster : public QObject
{
    Q_OBJECT

private slots:
    void plainRecordIsSignedIdentity();
    void fullRecordCarriesSession();
    void noSessionGivesZeroSeatInfo();
    void seatChartStoredOnlyWhenChanged();
    void discoveryHearsOthersNeverItself();
    void forgedTagNeverReachesObserver();
    void discoverySleepsUntilAnnouncementOrAging();
    void discoveryDrainsAtMostOncePerSpacing();
};

namespace {

const QUuid casterUuid = QUuid(QStringLiteral("{6f1c2d3e-4a5b-6c7d-8e9f-a0b1c2d3e4f5}"));
const QUuid listenerUuid = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

class LoopbackAdapters : public INetworkAdapters
{
public:
    QList<QHostAddress> castAddresses() const override { return {QHostAddress(QStringLiteral("127.0.0.1"))}; }
};

// Stands in for NetHostPart (not built yet) with the announcer's six operations.
class FakeDnsHost : public IDnsHost
{
public:
    quint16 dnsFilePort() override { return filePort; }
    void dnsFillSeats(DnsSeatInfo &info) override
    {
        info.occupiedSeats = occupied;
        info.freeSeats = free;
    }
    QString dnsNetCardAddress() override { return netCard; }
    quint16 dnsSeatPort() override { return seatPort; }
    bool dnsPasswordRequired() override { return password; }
    void dnsStoreSeatFile(const QByteArray &blob, int revision, DnsSeatInfo &info) override
    {
        stored.append(blob);
        storedRevisions.append(revision);
        const QByteArray key = QCryptographicHash::hash(blob, QCryptographicHash::Md5)
            + QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
        std::memcpy(info.seatFileKey, key.constData(), 48);
    }

    quint16 filePort = 0;
    quint16 seatPort = 0;
    QString netCard = QStringLiteral("127.0.0.1");
    bool password = false;
    QList<SeatPosition> occupied;
    QList<SeatPosition> free;
    QList<QByteArray> stored;
    QList<int> storedRevisions;
};

// Stands in for the session writer's seat-chart source.
class FakeDnsHostData : public IDnsHostData
{
public:
    qint64 batch() override { return batchValue; }
    int seatFileRevision() override { return revision; }
    QByteArray seatFileData() override
    {
        SeatComData chart;
        chart.rowCount = 3;
        chart.columnCount = 4;
        chart.teamName.setText(QStringLiteral("Class"));
        chart.seats.append(SeatData(1, 1, QStringLiteral("Ann")));
        return chart.toByteArray();
    }
    int rowCount() override { return 3; }
    int columnCount() override { return 4; }

    std::atomic<qint64> batchValue{7};
    std::atomic<int> revision{1};
};

class RecordingObserver : public IDnsObserver
{
public:
    qint64 msUntilAging() const override { return aging; }
    void onAnnouncement(const QList<DnsAnnouncement *> &announcements) override
    {
        ++calls;
        for (const DnsAnnouncement *a : announcements) {
            hostNames.append(a->notice.hostName.toString());
            versions.append(a->notice.version.toString());
            occupied.append(a->seatInfo.occupiedSeats.size());
            free.append(a->seatInfo.freeSeats.size());
            senders.append(QString::fromUtf8(a->senderAddress));
        }
    }
    int calls = 0;
    qint64 aging = -1;
    QStringList hostNames;
    QStringList versions;
    QList<int> occupied;
    QList<int> free;
    QStringList senders;
};

QByteArray bytesOf(const DnsAnnouncement &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.datagram.data), a.datagram.length);
}

QByteArray opensslHmac(const QByteArray &block)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-mac"),
                                        QStringLiteral("HMAC"), QStringLiteral("-macopt"),
                                        QStringLiteral("key:") + QString::fromLatin1(AppSettings::linkKey())});
    if (!p.waitForStarted(10000))
        return QByteArray();
    p.write(block);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000))
        return QByteArray();
    const QByteArray out = p.readAllStandardOutput().trimmed();
    return out.mid(out.lastIndexOf(' ') + 1);
}

void startSession(FakeDnsHost &host)
{
    host.filePort = 0x1F90;
    host.seatPort = 0x2328;
    host.password = true;
    host.occupied = {SeatPosition(1, 1), SeatPosition(3, 4)};
    host.free = {SeatPosition(2, 2)};
}

std::unique_ptr<DnsCaster> makeCaster(quint16 port = 1)
{
    auto caster = std::make_unique<DnsCaster>(casterUuid, AppVersion(1, 6, 2, 0), std::make_unique<LoopbackAdapters>());
    caster->setTimeScale(0.01);
    caster->setTarget(QStringLiteral("236.18.17.16"), port);
    return caster;
}

} // namespace

void tst_DnsCaster::plainRecordIsSignedIdentity()
{
    const auto caster = makeCaster();
    const QByteArray bytes = bytesOf(caster->plainRecord());
    const QByteArray host = QHostInfo::localHostName().toUtf8();
    QCOMPARE(bytes.size(), 141 + host.size());
    QCOMPARE(bytes.left(17).toHex(), QByteArray("0a6f1c2d3e4a5b6c7d8e9fa0b1c2d3e4f5"));
    QCOMPARE(bytes.mid(17, 32).toHex(), opensslHmac(bytes.mid(1, 16)));
    QCOMPARE(bytes.mid(49, 78), QByteArray(78, '\0'));
    QCOMPARE(bytes.mid(127, 6 + host.size()).toHex(),
             (QByteArray("0000" "0000") + QByteArray::number(host.size(), 16).rightJustified(4, '0') + host.toHex()));
    QCOMPARE(bytes.mid(133 + host.size()).toHex(), QByteArray("0100060002000000"));
}

void tst_DnsCaster::fullRecordCarriesSession()
{
    FakeDnsHost host;
    FakeDnsHostData data;
    startSession(host);
    const auto caster = makeCaster();
    caster->setHost(&host, &data);
    caster->start();
    QTRY_VERIFY(!caster->sending());
    const QByteArray bytes = bytesOf(caster->fullRecord());
    const QByteArray key = QCryptographicHash::hash(data.seatFileData(), QCryptographicHash::Md5)
        + QCryptographicHash::hash(data.seatFileData(), QCryptographicHash::Sha256);
    QCOMPARE(bytes.mid(49, 48), key);
    QCOMPARE(bytes.mid(97, 30).toHex(),
             QByteArray("2328" "34" "8010" + QByteArray(22, '0') + "80" "8410" + QByteArray(22, '0')));
    QCOMPARE(bytes.mid(127, 4).toHex(), QByteArray("1f900000"));
    QCOMPARE(bytes.left(49), bytesOf(caster->plainRecord()).left(49));
    caster->stop();
    QVERIFY(!caster->started());
}

void tst_DnsCaster::noSessionGivesZeroSeatInfo()
{
    FakeDnsHost host;
    FakeDnsHostData data;
    startSession(host);
    host.seatPort = 0;
    const auto caster = makeCaster();
    caster->setHost(&host, &data);
    caster->start();
    QTRY_VERIFY(!caster->sending());
    QCOMPARE(bytesOf(caster->fullRecord()), bytesOf(caster->plainRecord()));
    QVERIFY(host.stored.isEmpty());
    caster->stop();
}

void tst_DnsCaster::seatChartStoredOnlyWhenChanged()
{
    FakeDnsHost host;
    FakeDnsHostData data;
    startSession(host);
    const auto caster = makeCaster();
    caster->setHost(&host, &data);
    QSignalSpy sending(caster.get(), &DnsCaster::sendingChanged);
    caster->start();
    QTRY_VERIFY(sending.count() >= 8);
    QCOMPARE(host.storedRevisions, QList<int>{1});
    SeatComData chart;
    QVERIFY(chart.fromByteArray(host.stored.first()));
    QCOMPARE(chart.teamName.toString(), QStringLiteral("Class"));

    data.revision = 2;
    QTRY_COMPARE(host.storedRevisions, (QList<int>{1, 2}));
    data.batchValue = 8;
    QTRY_COMPARE(host.storedRevisions, (QList<int>{1, 2, 2}));
    caster->stop();
}

void tst_DnsCaster::discoveryHearsOthersNeverItself()
{
    TransUdper listenerSocket(true);
    listenerSocket.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(listenerSocket.boundPort() != 0);
    TransUdper ownSocket(true);
    ownSocket.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), listenerSocket.boundPort(), 0, false);
    QTRY_VERIFY(ownSocket.boundPort() != 0);

    FakeDnsHost host;
    FakeDnsHostData data;
    startSession(host);
    const auto caster = makeCaster(listenerSocket.boundPort());
    caster->setHost(&host, &data);

    DnsDiscovery listener(listenerUuid, &listenerSocket);
    DnsDiscovery own(casterUuid, &ownSocket);
    RecordingObserver heard;
    RecordingObserver ownHeard;
    listener.addObserver(&heard);
    listener.addObserver(&heard);
    own.addObserver(&ownHeard);
    listener.setTimeScale(0.2);
    own.setTimeScale(0.2);
    listener.start();
    own.start();
    caster->start();

    QTRY_VERIFY(heard.hostNames.size() >= 2);
    QCOMPARE(heard.hostNames.first(), QHostInfo::localHostName());
    QCOMPARE(heard.versions.first(), QStringLiteral("1.6.2.0"));
    QCOMPARE(heard.occupied.first(), 2);
    QCOMPARE(heard.free.first(), 1);
    QCOMPARE(heard.senders.first(), QStringLiteral("127.0.0.1"));
    QTRY_VERIFY(own.ownDropped() >= 2);
    QVERIFY(ownHeard.hostNames.isEmpty());
    // Observers are called at every poll, also with nothing heard, and only once each.
    QVERIFY(ownHeard.calls > 0);
    QVERIFY(heard.calls <= ownHeard.calls + 5);

    caster->stop();
    listener.stop();
    own.stop();
    listenerSocket.stop();
    ownSocket.stop();
}

void tst_DnsCaster::forgedTagNeverReachesObserver()
{
    TransUdper socket(true);
    socket.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(socket.boundPort() != 0);
    DnsDiscovery listener(listenerUuid, &socket);
    RecordingObserver heard;
    listener.addObserver(&heard);
    listener.setTimeScale(0.2);
    listener.start();

    const auto caster = makeCaster();
    QByteArray forged = bytesOf(caster->plainRecord());
    forged[20] = char(forged[20] ^ 0x01);
    QByteArray otherKey = forged;
    {
        DnsAnnouncement a;
        hexToBytes16(QStringLiteral("0123456789abcdef0123456789abcdef"), a.identity.casterId);
        TransVerify(QByteArray(75, 'k')).sign(a.identity.casterId, a.identity.tag);
        a.notice.hostName.setText(QStringLiteral("intruder"));
        QVERIFY(a.compose());
        otherKey = bytesOf(a);
    }
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    sender.writeDatagram(forged, QHostAddress(QStringLiteral("236.18.17.16")), socket.boundPort());
    sender.writeDatagram(otherKey, QHostAddress(QStringLiteral("236.18.17.16")), socket.boundPort());
    QTRY_COMPARE(listener.forgedDropped(), quint64(2));
    sender.writeDatagram(bytesOf(caster->plainRecord()), QHostAddress(QStringLiteral("236.18.17.16")), socket.boundPort());
    QTRY_COMPARE(heard.hostNames.size(), 1);
    QCOMPARE(heard.hostNames.first(), QHostInfo::localHostName());
    listener.stop();
    socket.stop();
}

namespace {
void sendTo(const QByteArray &bytes, quint16 port)
{
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QCOMPARE(sender.writeDatagram(bytes, QHostAddress(QStringLiteral("236.18.17.16")), port), qint64(bytes.size()));
}
} // namespace

// The discovery drains when an announcement is queued and calls its observers without one only
// when an observer has entries to age, at the time it names; otherwise nothing is planned.
void tst_DnsCaster::discoverySleepsUntilAnnouncementOrAging()
{
    TransUdper socket(true);
    socket.setWatchAdapters(false);
    socket.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(socket.boundPort() != 0);
    DnsDiscovery listener(listenerUuid, &socket);
    RecordingObserver heard;
    listener.addObserver(&heard);
    const auto caster = makeCaster();
    // Queued before the start: drained when it starts.
    sendTo(bytesOf(caster->plainRecord()), socket.boundPort());
    QTRY_COMPARE(socket.announcementQueue().count(), 1);
    listener.start();
    QTRY_COMPARE(heard.hostNames.size(), 1);
    QCOMPARE(heard.calls, 1);
    QCOMPARE(listener.plannedDrainMs(), -1);

    sendTo(bytesOf(caster->plainRecord()), socket.boundPort());
    QTRY_COMPARE(heard.hostNames.size(), 2);
    QCOMPARE(heard.calls, 2);
    QCOMPARE(listener.plannedDrainMs(), -1);

    // An observer with entries to age is called when it says, also with nothing heard.
    heard.aging = 300;
    listener.onAgingChanged();
    QVERIFY(listener.plannedDrainMs() >= 0);
    QVERIFY(listener.plannedDrainMs() <= 300);
    heard.aging = -1;
    QTRY_COMPARE(heard.calls, 3);
    QCOMPARE(heard.hostNames.size(), 2);
    QCOMPARE(listener.plannedDrainMs(), -1);
    listener.stop();
    socket.stop();
}

// However fast announcements come, two drains are a spacing apart (100 ms, here 100 s): what comes
// meanwhile waits in the bounded queue. An observer's aging waits for the spacing too.
void tst_DnsCaster::discoveryDrainsAtMostOncePerSpacing()
{
    TransUdper socket(true);
    socket.setWatchAdapters(false);
    socket.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(socket.boundPort() != 0);
    DnsDiscovery listener(listenerUuid, &socket);
    RecordingObserver heard;
    listener.addObserver(&heard);
    listener.setTimeScale(1000);
    listener.start();
    QTRY_COMPARE(heard.calls, 1);
    const auto caster = makeCaster();
    sendTo(bytesOf(caster->plainRecord()), socket.boundPort());
    QTRY_VERIFY(listener.plannedDrainMs() > 50000);
    QCOMPARE(socket.announcementQueue().count(), 1);
    heard.aging = 0;
    listener.onAgingChanged();
    QVERIFY(listener.plannedDrainMs() > 50000);
    QCOMPARE(heard.calls, 1);
    QVERIFY(heard.hostNames.isEmpty());
    listener.stop();
    socket.stop();
    delete socket.announcementQueue().pop();
}

QTEST_MAIN(tst_DnsCaster)
#include "tst_DnsCaster.moc"
