#include "LogCapture.h"

#include "net/discovery/DnsAnnouncement.h"
#include "net/udp/IRtpReceiver.h"
#include "net/udp/MulticastAddress.h"
#include "net/udp/TransUdper.h"
#include "net/udp/Udper.h"
#include "net/wire/WireConst.h"

#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

// The UDP receiver: what each first byte leads to, what is dropped, group membership on real
// sockets (loopback only) and the re-join after a silence on an injected clock.
class tst_TransUdper : public QObject
{
    Q_OBJECT

private slots:
    void demultiplex_data();
    void demultiplex();
    void fullAnnouncementQueueDrops();
    void fullMediaQueueDropsWithoutWaiting();
    void receivesAndFollowsGroups();
    void hearsOnlyItsOwnGroups();
    void joinBeforeStartDoesNothing();
    void bindFailureSetsNetError();
    void rejoinsAfterSilence();
    void sleepsUntilTheNextTimeLimit();
    void wakesForItsWork_data();
    void wakesForItsWork();
    void strayDatagramsLogOncePerSender();
    void emptyDatagramsLogOnce();
    void randomMulticastAddressStaysInRange();
    void receiveBufferAndKernelDrops();
};

namespace {

QByteArray announcementBytes(const QString &hostName)
{
    DnsAnnouncement a;
    a.notice.hostName.setText(hostName);
    a.compose();
    return QByteArray(reinterpret_cast<const char *>(a.datagram.data), a.datagram.length);
}

QByteArray rtpBytes(int payloadType, int length)
{
    QByteArray bytes(length, '\0');
    bytes[0] = char(0x90);
    if (length > 1)
        bytes[1] = char(payloadType);
    return bytes;
}

// Hands a datagram to the receiver as its socket would: in a heap block it may take.
void deliver(TransUdper &udper, const QByteArray &bytes, const QString &sender = QStringLiteral("127.0.0.1"))
{
    auto *block = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(qMax(1, bytes.size()))));
    std::memcpy(block, bytes.constData(), static_cast<size_t>(bytes.size()));
    udper.onDatagram(nullptr, block, bytes.size(), sender, 1);
    std::free(block);
}

class FakeRtpReceiver : public IRtpReceiver
{
public:
    Result takeVideo(const uint8_t *, int length, int payloadSize, quint32 source) override
    {
        ++video;
        lastPayloadSize = payloadSize;
        lastSource = source;
        return length < 32 ? Malformed : answer;
    }
    Result takeAudio(const uint8_t *, int length, quint32 source) override
    {
        ++audio;
        lastSource = source;
        return length < 25 ? Malformed : answer;
    }
    Result answer = Queued;
    int video = 0;
    int audio = 0;
    int lastPayloadSize = 0;
    quint32 lastSource = 0;
};

void send(const QByteArray &bytes, const QString &group, quint16 port)
{
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QCOMPARE(socket.writeDatagram(bytes.constData(), bytes.size(), QHostAddress(group), port), qint64(bytes.size()));
}

} // namespace

void tst_TransUdper::demultiplex_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("announcements");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("rtp");
    QTest::addColumn<int>("dropReason");

    const QByteArray announcement = announcementBytes(QStringLiteral("abc"));
    const int none = -1;
    QTest::newRow("announcement of 141 + 3 queued") << announcement << false << 1 << 0 << 0 << none;
    QTest::newRow("announcement one byte short") << announcement.left(143) << false << 0 << 0 << 0
                                                 << int(TransUdper::DropMalformed);
    QTest::newRow("announcement one byte long") << announcement + 'x' << false << 0 << 0 << 0
                                                << int(TransUdper::DropMalformed);
    QTest::newRow("announcement of the kind byte alone") << QByteArray(1, 10) << false << 0 << 0 << 0
                                                         << int(TransUdper::DropMalformed);

    QByteArray piece(9 + 1280, 'p');
    piece[0] = 11;
    QTest::newRow("file piece while not accepted") << piece << false << 0 << 0 << 0 << int(TransUdper::DropNotAccepted);
    QTest::newRow("file piece of 1280 bytes queued") << piece << true << 0 << 1 << 0 << none;
    QTest::newRow("file piece of a header only") << piece.left(9) << true << 0 << 0 << 0 << int(TransUdper::DropMalformed);
    QTest::newRow("file piece of 1281 bytes") << piece + 'p' << true << 0 << 0 << 0 << int(TransUdper::DropMalformed);

    QTest::newRow("rtp of exactly 12 bytes") << rtpBytes(96, 12) << true << 0 << 0 << 0 << int(TransUdper::DropMalformed);
    QTest::newRow("rtp video handed on") << rtpBytes(96, 40) << true << 0 << 0 << 1 << none;
    QTest::newRow("rtp parity handed on") << rtpBytes(97, 40) << true << 0 << 0 << 1 << none;
    QTest::newRow("rtp audio handed on") << rtpBytes(98, 30) << true << 0 << 0 << 1 << none;
    QTest::newRow("rtp video refused by its record") << rtpBytes(96, 20) << true << 0 << 0 << 1
                                                     << int(TransUdper::DropMalformed);
    QTest::newRow("rtp video while not accepted") << rtpBytes(96, 40) << false << 0 << 0 << 0
                                                  << int(TransUdper::DropNotAccepted);
    QTest::newRow("rtp of another payload type") << rtpBytes(100, 40) << true << 0 << 0 << 0
                                                 << int(TransUdper::DropNotAccepted);
    QByteArray plainRtp = rtpBytes(96, 40);
    plainRtp[0] = char(0x80);
    QTest::newRow("rtp without extension bit") << plainRtp << true << 0 << 0 << 0 << int(TransUdper::DropUnknownKind);
    QTest::newRow("unknown kind") << QByteArray("hello") << true << 0 << 0 << 0 << int(TransUdper::DropUnknownKind);
}

void tst_TransUdper::demultiplex()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accept);
    QFETCH(int, announcements);
    QFETCH(int, pieces);
    QFETCH(int, rtp);
    QFETCH(int, dropReason);

    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    FakeRtpReceiver receiver;
    udper.setRtpReceiver(&receiver);
    udper.acceptPieces = accept;
    udper.acceptVideo = accept;
    udper.acceptAudio = accept;
    udper.payloadSize = 1022;
    deliver(udper, datagram);

    QCOMPARE(udper.announcementQueue().count(), announcements);
    QCOMPARE(udper.pieceQueue().count(), pieces);
    QCOMPARE(receiver.video + receiver.audio, rtp);
    if (receiver.video)
        QCOMPARE(receiver.lastPayloadSize, 1022);
    // A media packet is told where it came from: the receivers take a stream from its sender only.
    if (rtp)
        QCOMPARE(receiver.lastSource, quint32(0x7F000001));
    for (int reason = 0; reason < TransUdper::DropReasonCount; ++reason)
        QCOMPARE(udper.dropCount(TransUdper::DropReason(reason)), quint64(reason == dropReason ? 1 : 0));
    if (announcements) {
        std::unique_ptr<DnsAnnouncement> a(udper.announcementQueue().pop());
        QCOMPARE(a->senderAddress, QByteArray("127.0.0.1"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(a->datagram.data), a->datagram.length), datagram);
        QVERIFY(a->receiveTime > 0);
    }
    if (pieces) {
        std::unique_ptr<PieceItem> p(udper.pieceQueue().pop());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(p->block), p->length), datagram);
        QCOMPARE(p->senderAddress, QStringLiteral("127.0.0.1"));
    }
    // The next media packet from another host is that host's, however the first one's address
    // was kept.
    if (rtp) {
        deliver(udper, datagram, QStringLiteral("127.0.0.2"));
        QCOMPARE(receiver.lastSource, quint32(0x7F000002));
        deliver(udper, datagram);
        QCOMPARE(receiver.lastSource, quint32(0x7F000001));
    }
}

void tst_TransUdper::fullAnnouncementQueueDrops()
{
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    const QByteArray announcement = announcementBytes(QStringLiteral("h"));
    for (int i = 0; i < 199; ++i)
        deliver(udper, announcement);
    QCOMPARE(udper.announcementQueue().count(), 199);
    QCOMPARE(udper.dropCount(TransUdper::DropQueueFull), quint64(0));
    deliver(udper, announcement);
    QCOMPARE(udper.announcementQueue().count(), 199);
    QCOMPARE(udper.dropCount(TransUdper::DropQueueFull), quint64(1));
}

void tst_TransUdper::fullMediaQueueDropsWithoutWaiting()
{
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    FakeRtpReceiver receiver;
    receiver.answer = IRtpReceiver::Full;
    udper.setRtpReceiver(&receiver);
    udper.acceptVideo = true;
    udper.acceptAudio = true;
    for (int i = 0; i < 1000; ++i)
        deliver(udper, rtpBytes(i % 2 ? 96 : 98, 40));
    QCOMPARE(receiver.video + receiver.audio, 1000);
    QCOMPARE(udper.dropCount(TransUdper::DropQueueFull), quint64(1000));
    // Announcements still go through while the media side is stuck.
    deliver(udper, announcementBytes(QStringLiteral("h")));
    QCOMPARE(udper.announcementQueue().count(), 1);

    udper.setRtpReceiver(nullptr);
    deliver(udper, rtpBytes(96, 40));
    QCOMPARE(receiver.video + receiver.audio, 1000);
    QCOMPARE(udper.dropCount(TransUdper::DropNotAccepted), quint64(1));
}

void tst_TransUdper::receivesAndFollowsGroups()
{
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    QSignalSpy unicast(&udper, &TransUdper::unicastLaunched);
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, true);
    QTRY_VERIFY(udper.boundPort() != 0);
    QTRY_COMPARE(unicast.count(), 1);
    QVERIFY(udper.unicastPort() != 0);
    QVERIFY(!udper.netError());
    QCOMPARE(udper.joinedGroups(), QSet<QString>{QStringLiteral("236.18.17.16")});
    // The multicast socket asked for a large buffer, and the kernel's drop count can be read.
    QVERIFY(udper.receiveBufferBytes() > 0);
    QCOMPARE(udper.kernelDropCount(), qint64(0));

    // An empty datagram is taken off the socket and does not hold up the next one.
    send(QByteArray(), QStringLiteral("236.18.17.16"), udper.boundPort());
    const QByteArray announcement = announcementBytes(QStringLiteral("on-the-wire"));
    send(announcement, QStringLiteral("236.18.17.16"), udper.boundPort());
    QTRY_COMPARE(udper.announcementQueue().count(), 1);

    udper.acceptPieces = true;
    QByteArray piece(100, 'p');
    piece[0] = 11;
    const QString stream = QStringLiteral("239.44.5.6");
    udper.joinGroup(stream);
    QTRY_VERIFY(udper.joinedGroups().contains(stream));
    send(piece, stream, udper.boundPort());
    QTRY_COMPARE(udper.pieceQueue().count(), 1);
    // The piece names the address it came from, which the distribution receiver checks.
    {
        std::unique_ptr<PieceItem> received(udper.pieceQueue().pop());
        QCOMPARE(received->senderAddress, QStringLiteral("127.0.0.1"));
    }
    send(piece, stream, udper.boundPort());
    QTRY_COMPARE(udper.pieceQueue().count(), 1);

    udper.leaveGroup(stream);
    QTRY_VERIFY(!udper.joinedGroups().contains(stream));

    udper.stop();
    QVERIFY(!udper.started());
    QVERIFY(udper.joinedGroups().isEmpty());
    // A new start empties the data queues.
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QCOMPARE(udper.announcementQueue().count(), 0);
    QCOMPARE(udper.pieceQueue().count(), 0);
    udper.stop();
}

// Two receivers on one port, each in its own group (two rounds on one host): neither reads the
// other's datagrams.
void tst_TransUdper::hearsOnlyItsOwnGroups()
{
    const QString groupA = QStringLiteral("239.44.7.1");
    const QString groupB = QStringLiteral("239.44.7.2");
    TransUdper a(true);
    a.setWatchAdapters(false);
    a.acceptPieces = true;
    a.start(groupA, QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(a.boundPort() != 0);
    TransUdper b(true);
    b.setWatchAdapters(false);
    b.acceptPieces = true;
    b.start(groupB, QStringLiteral("0.0.0.0"), a.boundPort(), 0, false);
    QTRY_COMPARE(b.boundPort(), a.boundPort());
    QVERIFY(!b.netError());

    QByteArray piece(100, 'p');
    piece[0] = 11;
    send(piece, groupA, a.boundPort());
    QTRY_COMPARE(a.pieceQueue().count(), 1);
    // B's own datagram, sent after A's, is the marker that A's would have reached B by now.
    send(piece, groupB, b.boundPort());
    QTRY_COMPARE(b.pieceQueue().count(), 1);
    QCOMPARE(a.pieceQueue().count(), 1);
    std::unique_ptr<PieceItem>(a.pieceQueue().pop());
    std::unique_ptr<PieceItem>(b.pieceQueue().pop());
    a.stop();
    b.stop();
}

void tst_TransUdper::joinBeforeStartDoesNothing()
{
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    udper.joinGroup(QStringLiteral("239.1.2.3"));
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(udper.boundPort() != 0);
    QTest::qWait(250);
    QCOMPARE(udper.joinedGroups(), QSet<QString>{QStringLiteral("236.18.17.16")});
    udper.stop();
}

void tst_TransUdper::bindFailureSetsNetError()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress));
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    QSignalSpy netError(&udper, &TransUdper::netErrorChanged);
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("127.0.0.1"), holder.localPort(), 0, true);
    QTRY_COMPARE(netError.count(), 1);
    QVERIFY(udper.netError());
    QTRY_VERIFY(udper.isFinished());
    QVERIFY(udper.joinedGroups().isEmpty());
    udper.stop();
    QVERIFY(udper.netError());
}

void tst_TransUdper::rejoinsAfterSilence()
{
    auto now = std::make_shared<std::atomic<qint64>>(1000);
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    udper.setElapsedClock([now] { return now->load(); });
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(udper.boundPort() != 0);
    const qint64 startMSecs = udper.currentMSecs();
    const quint64 before = udper.rejoinCount();

    now->store(1000 + 60001);
    QTRY_VERIFY(udper.rejoinCount() > before);
    QCOMPARE(udper.currentMSecs() - startMSecs, qint64(60001));
    QCOMPARE(udper.joinedGroups(), QSet<QString>{QStringLiteral("236.18.17.16")});
    udper.stop();
}

// The worker sleeps until its next time limit: the silence after which it joins its groups again,
// or the summary of a sender's stray datagrams. A request, a datagram or a count that starts
// makes it look again. The clock stands still unless the test moves it, and nothing but those
// wakes the worker.
void tst_TransUdper::sleepsUntilTheNextTimeLimit()
{
    using namespace WireConst;
    const QString group = QStringLiteral("236.18.17.16");
    const QString stream = QStringLiteral("239.44.8.1");
    auto now = std::make_shared<std::atomic<qint64>>(1000);
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    udper.setElapsedClock([now] { return now->load(); }, 0);
    udper.start(group, QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(udper.boundPort() != 0);
    QTRY_COMPARE(udper.plannedWaitMs(), RejoinSilenceMs + 1);
    now->fetch_add(20000);
    udper.joinGroup(stream);
    QTRY_VERIFY(udper.joinedGroups().contains(stream));
    QTRY_COMPARE(udper.plannedWaitMs(), RejoinSilenceMs + 1 - 20000);

    // A datagram puts the rejoin off; the second stray one of a sender starts a count.
    send(announcementBytes(QStringLiteral("heard")), group, udper.boundPort());
    QTRY_COMPARE(udper.announcementQueue().count(), 1);
    QTRY_COMPARE(udper.plannedWaitMs(), RejoinSilenceMs + 1);
    send(QByteArray("junk"), group, udper.boundPort());
    send(QByteArray("junk"), group, udper.boundPort());
    QTRY_COMPARE(udper.dropCount(TransUdper::DropUnknownKind), quint64(2));
    QTRY_COMPARE(udper.plannedWaitMs(), int(BoundedLog::SummaryEveryMs));
    now->fetch_add(BoundedLog::SummaryEveryMs);
    send(announcementBytes(QStringLiteral("heard")), group, udper.boundPort());
    QTRY_COMPARE(udper.announcementQueue().count(), 2);
    QTRY_COMPARE(udper.plannedWaitMs(), RejoinSilenceMs + 1);

    // Silent past the limit: the next look joins the groups again.
    const quint64 before = udper.rejoinCount();
    now->fetch_add(RejoinSilenceMs);
    udper.leaveGroup(stream);
    QTRY_VERIFY(!udper.joinedGroups().contains(stream));
    QCOMPARE(udper.rejoinCount(), before);
    // The group leaves before the worker plans its next sleep: wait for the plan.
    QTRY_COMPARE(udper.plannedWaitMs(), 1);
    now->fetch_add(1);
    QTRY_COMPARE(udper.rejoinCount(), before + 1);
    QTRY_COMPARE(udper.plannedWaitMs(), RejoinSilenceMs + 1);
    udper.stop();
    delete udper.announcementQueue().pop();
    delete udper.announcementQueue().pop();
}

// On the real clock the worker's next time limit is a minute away: a request and an adapter change
// must wake it, or they would wait for that minute.
void tst_TransUdper::wakesForItsWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("join a group") << "join";
    QTest::newRow("leave a group") << "leave";
    QTest::newRow("an adapter comes online") << "adapter";
}

void tst_TransUdper::wakesForItsWork()
{
    QFETCH(QString, work);
    const QString stream = QStringLiteral("239.44.8.2");
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(udper.boundPort() != 0);
    QTRY_VERIFY(udper.plannedWaitMs() > 50000);
    if (work == "adapter") {
        const quint64 before = udper.rejoinCount();
        udper.onNetChange(true);
        QTRY_COMPARE(udper.rejoinCount(), before + 1);
    } else {
        udper.joinGroup(stream);
        QTRY_VERIFY(udper.joinedGroups().contains(stream));
        if (work == "leave") {
            QTRY_VERIFY(udper.plannedWaitMs() > 50000);
            udper.leaveGroup(stream);
            QTRY_VERIFY(!udper.joinedGroups().contains(stream));
        }
    }
    udper.stop();
}

void tst_TransUdper::strayDatagramsLogOncePerSender()
{
    auto now = std::make_shared<std::atomic<qint64>>(0);
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setElapsedClock([now] { return now->load(); });
    LogCapture capture;
    for (int i = 0; i < 50000; ++i)
        deliver(udper, QByteArray::number(i % 10) + "junk", QStringLiteral("10.9.0.7"));
    deliver(udper, QByteArray("other"), QStringLiteral("10.9.0.8"));
    QCOMPARE(udper.dropCount(TransUdper::DropUnknownKind), quint64(50001));
    QCOMPARE(capture.linesStartingWith(QStringLiteral("udp onRec")),
             (QStringList{QStringLiteral("udp onRec 48 \"0junk\" from 10.9.0.7"),
                          QStringLiteral("udp onRec 111 \"other\" from 10.9.0.8")}));
    // Once a period has passed the count is written, once.
    now->store(5000);
    deliver(udper, QByteArray("more"), QStringLiteral("10.9.0.7"));
    QCOMPARE(capture.linesStartingWith(QStringLiteral("udp onRec")).mid(2),
             QStringList{QStringLiteral("udp onRec from 10.9.0.7: 50000 more in 5000 ms")});
}

void tst_TransUdper::emptyDatagramsLogOnce()
{
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    LogCapture capture;
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(udper.boundPort() != 0);
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    // Fewer than the socket's receive buffer holds, so none is lost on the way.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(socket.writeDatagram(QByteArray(), QHostAddress::LocalHost, udper.boundPort()), qint64(0));
    // The next datagram behind them arrives: the empty ones were all taken off the socket.
    const QByteArray announcement = announcementBytes(QStringLiteral("after"));
    socket.writeDatagram(announcement, QHostAddress::LocalHost, udper.boundPort());
    QTRY_COMPARE(udper.announcementQueue().count(), 1);
    udper.stop();
    QCOMPARE(capture.linesStartingWith(QStringLiteral("udp errorSize")),
             QStringList{QStringLiteral("udp errorSize 0 from 127.0.0.3")});
}

void tst_TransUdper::randomMulticastAddressStaysInRange()
{
    uint8_t previous[4] = {};
    int repeats = 0;
    for (int i = 0; i < 500; ++i) {
        uint8_t b[4];
        const quint32 value = randomMulticastAddress(b);
        QCOMPARE(value, (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]);
        QVERIFY(b[0] >= 224 && b[0] <= 238);
        QVERIFY(b[2] >= 2);
        QVERIFY(multicastAddressText(b) != QLatin1String("236.18.17.16"));
        if (std::memcmp(b, previous, 4) == 0)
            ++repeats;
        std::memcpy(previous, b, 4);
    }
    // Calls within one second are seeded apart, so back-to-back groups differ.
    QCOMPARE(repeats, 0);
}


// A socket nobody reads drops what its buffer cannot hold, and the kernel's count of that is read
// back; a larger buffer asked for is granted larger.
void tst_TransUdper::receiveBufferAndKernelDrops()
{
    Udper socket(nullptr);
    QVERIFY(socket.open(QStringLiteral("127.0.0.1"), 0, false));
    socket.bind();
    QVERIFY(!socket.hasError());
    QCOMPARE(Udper::kernelDrops(0), qint64(-1));
    const int small = socket.setReceiveBuffer(4096);
    QVERIFY(small > 0);
    QVERIFY(socket.socketInode() != 0);
    QCOMPARE(Udper::kernelDrops(socket.socketInode()), qint64(0));

    QUdpSocket sender;
    const QByteArray datagram(1300, 'd');
    for (int i = 0; i < 200; ++i)
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, socket.port()), qint64(datagram.size()));
    const qint64 drops = Udper::kernelDrops(socket.socketInode());
    QVERIFY2(drops > 0 && drops < 200, qPrintable(QString::number(drops)));
    // What it holds and nobody has read yet is counted as well.
    QVERIFY(Udper::kernelQueued(socket.socketInode()) >= datagram.size());
    QCOMPARE(Udper::kernelQueued(0), qint64(-1));

    QVERIFY(socket.setReceiveBuffer(TransUdper::MulticastReceiveBuffer) > small);
    const quint64 inode = socket.socketInode();
    socket.close();
    QCOMPARE(Udper::kernelDrops(inode), qint64(-1));
}

QTEST_GUILESS_MAIN(tst_TransUdper)
#include "tst_TransUdper.moc"
