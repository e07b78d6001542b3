// The retransmission server and client over loopback TCP, serving a store filled from a real
// x264 and Speex stream. Both ends run on clocks the test steps.
#include "media/codec/PcmChunk.h"
#include "media/codec/RawVideoFrame.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/nack/NackCallback.h"
#include "media/nack/NackChannel.h"
#include "media/nack/NackLink.h"
#include "media/nack/NackSources.h"
#include "media/nack/RtpNackHostWorker.h"
#include "media/nack/RtpNackLinkWorker.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/wire/TransVerify.h"

#include "EncodedStream.h"
#include "FakeSeatAddressBook.h"
#include "LogCapture.h"
#include "NackWire.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace NackConst;
using NackWire::videoAsk;
using NackWire::wire;

struct TestClock
{
    std::atomic<qint64> ms{1000};
    LinkClock link() { return [this] { return ms.load(); }; }
    void step(qint64 d) { ms += d; }
};

QByteArray cancel(quint8 type, quint16 number)
{
    NackCancelCommand c;
    c.number = number;
    return wire(c, type);
}

// One audio request for `count` numbers from `first` on.
QByteArray audioAsk(quint16 first, int count)
{
    NackRequestAudioCommand r;
    for (int i = 0; i < count; ++i)
        r.sequenceNumbers << quint16(first + i);
    return wire(r, RequestAudio);
}

// A sending stream end: stores filled as the sender fills them, the semaphore, the server.
struct Loopback
{
    TestClock clock;
    Rtp_VideoStock video{false, clock.link()};
    Rtp_AudioStock audio{false, clock.link()};
    QSemaphore semaphore{RtpConst::StockPermits};
    RtpNackHostWorker server;
    QTcpSocket client;
    QByteArray received;

    // setUp bounds or prefers before the server starts.
    explicit Loopback(const std::function<void(RtpNackHostWorker &)> &setUp = {})
    {
        video.start(RtpConst::PayloadSize, RtpConst::StockPermits, 0, RtpConst::StockTimeout1,
                    RtpConst::StockTimeout2, 0);
        audio.start(RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
        const EncodedStream &s = EncodedStream::get();
        for (const auto &p : s.video) {
            H264_Rtp_Data *c = copyOf(*p);
            if (video.write(c) != 0)
                delete c;
            while (video.decodeStep(true)) {
            }
        }
        for (const auto &p : s.audio) {
            Speex_Rtp_Data *c = copyOf(*p);
            if (audio.write(c) != 0)
                delete c;
            while (audio.decodeStep(true)) {
            }
        }
        server.setSources(&video, &audio, &semaphore);
        server.setClock(clock.link());
        if (setUp)
            setUp(server);
        server.start("127.0.0.1", 0, 7);
    }
    ~Loopback()
    {
        client.abort();
        server.stop();
        video.release();
        audio.release();
    }

    bool open()
    {
        if (!QTest::qWaitFor([&] { return server.port() != 0; }, 3000))
            return false;
        client.connectToHost("127.0.0.1", server.port());
        return client.waitForConnected(3000);
    }
    void send(const QByteArray &frame)
    {
        client.write(frame);
        client.flush();
    }
    QByteArray login(bool valid = true)
    {
        NackRequestCommand r;
        r.makeChallenge(TransVerify());
        if (!valid)
            r.tag[5] ^= 0x40;
        send(wire(r, Request));
        return next();
    }
    // The next frame from the server, or empty after 3 s.
    QByteArray next()
    {
        const bool framedOrClosed = QTest::qWaitFor([&] {
            // What an earlier pass of the event loop already read sits in the socket's buffer.
            if (NackWire::frameLength(received) == 0 && client.bytesAvailable() == 0)
                client.waitForReadyRead(10);
            received += client.readAll();
            return NackWire::frameLength(received) > 0 || client.state() != QAbstractSocket::ConnectedState;
        }, 3000);
        if (!framedOrClosed)
            return {};
        received += client.readAll();
        const int length = NackWire::frameLength(received);
        if (length == 0)
            return {};
        const QByteArray frame = received.left(length);
        received.remove(0, length);
        return frame;
    }
    bool closedByServer()
    {
        return QTest::qWaitFor([&] {
            client.waitForReadyRead(10);
            received += client.readAll();
            return client.state() == QAbstractSocket::UnconnectedState;
        }, 3000);
    }
    // The store lets go of every frame, as the sender's store does some seconds on.
    void ageStores()
    {
        clock.step(RtpConst::StockTimeout2 + 1000);
        while (video.decodeStep(true) || video.expireStep()) {
        }
        while (audio.decodeStep(true) || audio.expireStep()) {
        }
    }
    // The packet of a type-4 reply, checked against the store's copy without padding.
    static QString describe(const QByteArray &frame)
    {
        if (frame.isEmpty())
            return "nothing";
        const quint8 type = TypeHeadData::typeOf(quint8(frame[0]));
        const QByteArray body = frame.mid(2);
        const uint8_t *b = reinterpret_cast<const uint8_t *>(body.constData());
        if (type == ReplyVideo && frame.size() > VideoGoneMaxFrame) {
            const quint16 f = quint16(b[21] << 8 | b[22]);
            const quint16 n = quint16(b[28] << 8 | b[29]);
            const H264_Rtp_Data *stored = EncodedStream::get().packet(f, n);
            const bool same = stored && body == QByteArray(reinterpret_cast<const char *>(stored->buffer),
                                                           stored->wireLength());
            return QString("packet %1.%2%3").arg(f).arg(n).arg(same ? "" : " differs");
        }
        if (type == Heartbeat)
            return "heartbeat";
        if (type == Reply && body.size() == 8)
            return QString("reply %1").arg(body == QByteArray(8, 0) ? "0/0" : "ok");
        if (body.size() == 2)
            return QString("%1 %2").arg(type).arg(quint16(b[0] << 8 | b[1]));
        return QString("type %1 of %2 bytes").arg(type).arg(frame.size());
    }
};

// A receiver of its own loopback address, counting the bytes of the packets it is sent.
struct BudgetPeer
{
    QTcpSocket socket;
    QByteArray received;
    qint64 packetBytes = 0;

    bool open(quint16 port, const QString &from)
    {
        if (!socket.bind(QHostAddress(from)))
            return false;
        socket.connectToHost("127.0.0.1", port);
        if (!socket.waitForConnected(3000))
            return false;
        socket.write(NackWire::login());
        socket.flush();
        return QTest::qWaitFor([&] {
            pump();
            return received.isEmpty() && socket.state() == QAbstractSocket::ConnectedState && loggedIn;
        }, 3000);
    }
    // Reads what came; whole frames are counted and dropped.
    void pump()
    {
        socket.waitForReadyRead(1);
        received += socket.readAll();
        while (const int length = NackWire::frameLength(received)) {
            const QByteArray frame = received.left(length);
            received.remove(0, length);
            const QString what = Loopback::describe(frame);
            loggedIn = loggedIn || what == QLatin1String("reply ok");
            if (what.startsWith(QLatin1String("packet")))
                packetBytes += frame.size();
        }
    }
    bool loggedIn = false;
};

using Scenario = std::function<void(Loopback &)>;

} // namespace

Q_DECLARE_METATYPE(Scenario)

class tst_NackLoopback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void server_data();
    void server();
    void idleConnectionsGiveWay();
    void permitsLeftToTheSender_data();
    void permitsLeftToTheSender();
    void replyBudgets_data();
    void replyBudgets();
    void keepAliveBoundaries_data();
    void keepAliveBoundaries();
    void linkRoundTripFigures();
    void linkWorkerAsksAndReconnects();
    void linkWorkerFollowsNamedPeer();
    void peerQueueHoldsNine();
};

void tst_NackLoopback::initTestCase()
{
    const EncodedStream &s = EncodedStream::get();
    QVERIFY(!s.video.empty());
    QVERIFY2(s.keyK() >= 6, qPrintable(QString::number(s.keyK())));
    QVERIFY(s.audio.size() >= 4);
    QVERIFY(s.packet(s.laterFrame(), 1));
}

void tst_NackLoopback::server_data()
{
    QTest::addColumn<Scenario>("scenario");
    const EncodedStream &s = EncodedStream::get();
    const quint16 key = s.keyFrame();
    const int k = s.keyK();
    const quint16 later = s.laterFrame();
    auto expect = [](Loopback &l, const QString &what) { QCOMPARE(Loopback::describe(l.next()), what); };

    QTest::newRow("needed 65535 gets packets 1..k") << Scenario([=](Loopback &l) {
        l.send(videoAsk(key, {}, NeededUnknown));
        for (int n = 1; n <= k; ++n)
            expect(l, QString("packet %1.%2").arg(key).arg(n));
        l.send(cancel(CancelVideo, key));
        expect(l, QString("8 %1").arg(key));
    });
    QTest::newRow("numbers 2, 4, 6 with needed 2 get 2 and 4") << Scenario([=](Loopback &l) {
        l.send(videoAsk(key, {2, 4, 6}, 2));
        expect(l, QString("packet %1.2").arg(key));
        expect(l, QString("packet %1.4").arg(key));
        l.send(cancel(CancelVideo, key));
        expect(l, QString("8 %1").arg(key));
    });
    QTest::newRow("gone frames coalesce to the last before a held one") << Scenario([=](Loopback &l) {
        // One batch, as a receiver sends what its store reports in one go.
        l.send(videoAsk(60000, {1}, 1) + videoAsk(60001, {1}, 1) + videoAsk(60002, {1}, 1) + videoAsk(later, {1}, 1));
        expect(l, "4 60002");
        expect(l, QString("packet %1.1").arg(later));
    });
    QTest::newRow("parity-only request waits, then goes when the frame leaves") << Scenario([=](Loopback &l) {
        l.send(videoAsk(key, {quint16(k + 1)}, 1));
        l.send(videoAsk(later, {1}, 1));
        expect(l, QString("packet %1.1").arg(later));
        l.ageStores();
        expect(l, QString("4 %1").arg(key));
    });
    QTest::newRow("cancel is echoed and drops what waits") << Scenario([=](Loopback &l) {
        l.send(videoAsk(key, {quint16(k + 1)}, 1));
        l.send(cancel(CancelVideo, key));
        expect(l, QString("8 %1").arg(key));
        l.ageStores();
        l.send(videoAsk(60000, {1}, 1));
        expect(l, "4 60000");
    });
    QTest::newRow("audio replies carry part 1 only, sorted, gone for the rest") << Scenario([=](Loopback &l) {
        const Speex_Rtp_Data &second = *EncodedStream::get().audio[1];
        const quint16 n = second.header.sequenceNumber;
        QVERIFY(second.extension.length2 > 0);
        NackRequestAudioCommand ask;
        ask.sequenceNumbers = {quint16(n + 1), n};
        l.send(wire(ask, RequestAudio));
        for (quint16 want : {n, quint16(n + 1)}) {
            const QByteArray frame = l.next();
            NackReplyAudioCommand reply;
            QVERIFY(reply.readFrame(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size()));
            QVERIFY(reply.packet);
            QCOMPARE(reply.sequenceNumber, want);
            const Speex_Rtp_Data &stored = *EncodedStream::get().audio[size_t(want - n + 1)];
            QCOMPARE(frame.size(), 2 + stored.bufferSize - stored.extension.length2);
            QCOMPARE(reply.packet->extension.length1, stored.extension.length1);
            QCOMPARE(reply.packet->extension.length2, quint16(0));
            QCOMPARE(reply.packet->extension.timestamp2, 0u);
            QCOMPARE(QByteArray(reinterpret_cast<char *>(reply.packet->buffer) + 25, stored.extension.length1),
                     QByteArray(reinterpret_cast<const char *>(stored.buffer) + 25, stored.extension.length1));
        }
        ask.sequenceNumbers = {quint16(n - 3000)};
        ask.block.resize(0);
        l.send(wire(ask, RequestAudio));
        expect(l, QString("6 %1").arg(quint16(n - 3000)));
    });
    QTest::newRow("requests that do not fit their frame are dropped") << Scenario([=](Loopback &l) {
        QByteArray bad = videoAsk(key, {1, 2}, 2);
        bad[5] = 9; // count 9 in a body that holds 2
        l.send(bad);
        l.send(QByteArray::fromHex("2804 0003 0001"));
        l.send(cancel(CancelAudio, 5));
        expect(l, "10 5");
    });
    QTest::newRow("heartbeat after 10 s, closed after 20 s of silence") << Scenario([=](Loopback &l) {
        l.clock.step(HeartbeatAfterMs + 1);
        expect(l, "heartbeat");
        l.clock.step(SilentMs - HeartbeatAfterMs);
        QVERIFY(l.closedByServer());
    });
    QTest::newRow("empty request after login is timed") << Scenario([=](Loopback &l) {
        l.send(QByteArray::fromHex("0800"));
        expect(l, "reply ok");
    });
    // What one connection may queue is bounded. While the sender holds every permit nothing is
    // served and the requests wait; the echo of a cancel that drops none of them says that all
    // were read (frames are handled in order).
    QTest::newRow("video requests beyond 256 queued are dropped") << Scenario([=](Loopback &l) {
        // Frames far behind the store: each is gone, and one notice names the newest served.
        const quint16 first = quint16(key - 6000);
        l.semaphore.acquire(RtpConst::StockPermits);
        QByteArray asks;
        for (int i = 0; i < MaxVideoRequests + 44; ++i)
            asks += videoAsk(quint16(first + i), {1}, 1);
        l.send(asks);
        l.send(cancel(CancelVideo, quint16(first - 1)));
        expect(l, QString("8 %1").arg(quint16(first - 1)));
        l.semaphore.release(RtpConst::StockPermits);
        expect(l, QString("4 %1").arg(quint16(first + MaxVideoRequests - 1)));
        // A request sent now would be served after any that were still queued.
        l.send(videoAsk(later, {1}, 1));
        expect(l, QString("packet %1.1").arg(later));
    });
    // An 8-byte request that names a whole frame used to bring the frame every time it came: the
    // server sent 74 bytes for every byte it was asked. A connection gets each packet once.
    QTest::newRow("a frame asked for again is not sent again") << Scenario([=](Loopback &l) {
        l.send(videoAsk(key, {}, NeededUnknown));
        for (int n = 1; n <= k; ++n)
            expect(l, QString("packet %1.%2").arg(key).arg(n));
        const qint64 once = l.server.replyBytes();
        for (int i = 0; i < 100; ++i)
            l.send(videoAsk(key, {}, NeededUnknown));
        l.send(videoAsk(key, {1, 2}, 2));
        l.send(cancel(CancelVideo, quint16(key - 1)));
        expect(l, QString("8 %1").arg(quint16(key - 1)));
        // What the first answer did not hold is still sent.
        l.send(videoAsk(later, {1}, 1));
        expect(l, QString("packet %1.1").arg(later));
        QVERIFY(l.server.replyBytes() < once + 2000);
    });
    QTest::newRow("a sound packet asked for again is not sent again") << Scenario([=](Loopback &l) {
        const quint16 n = EncodedStream::get().audio[1]->header.sequenceNumber;
        l.send(audioAsk(n, 1));
        QVERIFY(Loopback::describe(l.next()).startsWith(QLatin1String("type 6 of")));
        for (int i = 0; i < 50; ++i)
            l.send(audioAsk(n, 1));
        l.send(cancel(CancelAudio, quint16(n - 1)));
        expect(l, QString("10 %1").arg(quint16(n - 1)));
    });
    // A request for sound the store has a place for but does not hold yet waits, and is looked at
    // again on every pass; the log gets one line for it, then a count, never a line per pass.
    QTest::newRow("sound the store does not hold yet: one line, then a count") << Scenario([=](Loopback &l) {
        // The store has places for 20 numbers after its last packet, and holds none of them.
        const Speex_Rtp_Data &last = *EncodedStream::get().audio.back();
        const quint16 missing = quint16(last.header.sequenceNumber + 1);
        Speex_Rtp_Data *after = copyOf(last);
        after->header.sequenceNumber = quint16(missing + 20);
        after->writePacket();
        QCOMPARE(l.audio.write(after), 0);
        LogCapture log;
        const QString line = QStringLiteral("nack audio waits for the store");
        l.send(audioAsk(missing, 20));
        // Frames are handled in order: the echo says the ask was read and served, and the passes
        // that woke for the echo looked at the waiting numbers again.
        for (int i = 0; i < 5; ++i) {
            l.send(cancel(CancelAudio, quint16(missing - 100 + i)));
            expect(l, QString("10 %1").arg(quint16(missing - 100 + i)));
        }
        // Nothing else is written about them, on any pass.
        QCOMPARE(log.linesStartingWith(QString()), QStringList{line + QStringLiteral(" %1 from 127.0.0.1").arg(missing)});
        l.clock.step(BoundedLog::SummaryEveryMs);
        l.send(audioAsk(missing, 1));
        l.send(cancel(CancelAudio, quint16(missing - 90)));
        expect(l, QString("10 %1").arg(quint16(missing - 90)));
        QCOMPARE(log.linesStartingWith(line).size(), 2);
        QCOMPARE(log.linesStartingWith(line).last(),
                 line + QStringLiteral(" from 127.0.0.1: 20 more in %1 ms").arg(BoundedLog::SummaryEveryMs));
    });
    QTest::newRow("audio numbers beyond 1024 queued are dropped") << Scenario([=](Loopback &l) {
        // Numbers far behind the store: each is gone, and one notice names the newest served.
        const quint16 first = quint16(EncodedStream::get().audio[1]->header.sequenceNumber - 6000);
        l.semaphore.acquire(RtpConst::StockPermits);
        l.send(audioAsk(first, 1000) + audioAsk(quint16(first + 1000), 100));
        l.send(cancel(CancelAudio, quint16(first - 1)));
        expect(l, QString("10 %1").arg(quint16(first - 1)));
        l.semaphore.release(RtpConst::StockPermits);
        expect(l, QString("6 %1").arg(quint16(first + MaxAudioNumbers - 1)));
    });
    // Each connection comes from an address of its own, so that no bound per address stops them
    // before the bound of the server.
    QTest::newRow("never more than 128 connections at once") << Scenario([=](Loopback &l) {
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        auto join = [&](int i) {
            peers.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket &peer = *peers.back();
            if (!peer.bind(QHostAddress(QString("127.0.%1.%2").arg(1 + i / 200).arg(1 + i % 200))))
                return QString("not bound");
            peer.connectToHost("127.0.0.1", l.server.port());
            // A refused connection may be closed before or after it shows as connected here.
            if (!peer.waitForConnected(3000))
                return QString("refused");
            peer.write(NackWire::login());
            peer.flush();
            QByteArray got;
            const bool answered = QTest::qWaitFor([&] {
                peer.waitForReadyRead(10);
                got += peer.readAll();
                return got.size() >= 10 || peer.state() == QAbstractSocket::UnconnectedState;
            }, 3000);
            if (!answered)
                return QString("no answer within 3 s, %1 bytes").arg(got.size());
            if (peer.state() == QAbstractSocket::UnconnectedState)
                return got.isEmpty() ? QString("refused") : QString("closed after %1 bytes").arg(got.size());
            return Loopback::describe(got);
        };
        // The test's own client is the first.
        for (int i = 1; i < MaxChannels; ++i)
            QCOMPARE(join(i), QString("reply ok"));
        QVERIFY(QTest::qWaitFor([&] { return l.server.channelCount() == MaxChannels; }, 3000));
        // A 129th is turned away, or takes the place of one of the others: either way one of the
        // 129 connections is closed.
        const QString newcomer = join(MaxChannels);
        QVERIFY2(newcomer == QLatin1String("refused") || newcomer == QLatin1String("reply ok"), qPrintable(newcomer));
        std::vector<QTcpSocket *> sockets{&l.client};
        for (const auto &peer : peers)
            sockets.push_back(peer.get());
        const auto open = [&sockets] {
            int count = 0;
            for (QTcpSocket *socket : sockets) {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->waitForReadyRead(1);
                count += socket->state() == QAbstractSocket::ConnectedState;
            }
            return count;
        };
        QVERIFY2(QTest::qWaitFor([&] { return open() <= MaxChannels; }, 5000), qPrintable(QString::number(open())));
    });
}

void tst_NackLoopback::server()
{
    QFETCH(Scenario, scenario);
    Loopback l;
    QVERIFY(l.open());
    QCOMPARE(Loopback::describe(l.login()), QString("reply ok"));
    scenario(l);
    if (QTest::currentTestFailed())
        return;
    // The shared semaphore is whole again once nothing is being served.
    QVERIFY(QTest::qWaitFor([&] { return l.semaphore.available() == RtpConst::StockPermits; }, 3000));
}

void tst_NackLoopback::idleConnectionsGiveWay()
{
    // The linked receiver comes from 127.0.0.1; the others from further loopback addresses.
    Loopback l([](RtpNackHostWorker &server) {
        server.setConnectionLimits(4, 2);
        server.setPreferred([](const QString &address) { return address == QLatin1String("127.0.0.1"); });
    });
    QVERIFY(l.open());
    QCOMPARE(Loopback::describe(l.login()), QString("reply ok"));

    // A failed challenge, a request of 20 bytes and requests before any login, from the linked
    // receiver's address: refused and closed. The next one comes as soon as the refusal is read,
    // while the refused connection may still be closing: the refused one has given up its place
    // by then, so the newcomer pushes nothing out, least of all the linked receiver.
    NackRequestCommand bad;
    bad.makeChallenge(TransVerify(QByteArray("not the link key")));
    std::vector<std::unique_ptr<QTcpSocket>> refused;
    for (const QByteArray &first : {wire(bad, Request), QByteArray::fromHex("0812") + QByteArray(18, 'x')}) {
        refused.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &peer = *refused.back();
        peer.connectToHost("127.0.0.1", l.server.port());
        QVERIFY(peer.waitForConnected(3000));
        peer.write(videoAsk(1, {1}, 1));
        peer.write(first);
        peer.flush();
        QVERIFY(QTest::qWaitFor([&] {
            peer.waitForReadyRead(10);
            return peer.bytesAvailable() >= 10;
        }, 3000));
        QCOMPARE(peer.read(10).toHex(' '), QByteArray("10 08 00 00 00 00 00 00 00 00"));
    }
    for (const std::unique_ptr<QTcpSocket> &peer : refused) {
        QVERIFY(QTest::qWaitFor([&] {
            peer->waitForReadyRead(10);
            return peer->state() == QAbstractSocket::UnconnectedState;
        }, 3000));
        QCOMPARE(peer->readAll(), QByteArray());
    }
    QVERIFY(QTest::qWaitFor([&] { return l.server.channelCount() == 1; }, 3000));

    // Idle connections from five other addresses, two each: they push out each other, never the
    // linked receiver, and the server keeps at most its bound.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 10; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->bind(QHostAddress(QString("127.0.0.%1").arg(2 + i / 2)));
        idle.back()->connectToHost("127.0.0.1", l.server.port());
        QVERIFY(idle.back()->waitForConnected(3000));
    }
    const auto closed = [&idle] {
        return std::count_if(idle.begin(), idle.end(), [](const std::unique_ptr<QTcpSocket> &s) {
            s->waitForReadyRead(1);
            return s->state() == QAbstractSocket::UnconnectedState;
        });
    };
    QVERIFY(QTest::qWaitFor([&] { return closed() == 7; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return l.server.channelCount() == 4; }, 3000));
    const EncodedStream &s = EncodedStream::get();
    l.send(videoAsk(s.laterFrame(), {1}, 1));
    QCOMPARE(Loopback::describe(l.next()), QString("packet %1.1").arg(s.laterFrame()));

    // A second linked receiver pushes out an idle other one; idle ones go once they had their
    // time to prove themselves.
    QTcpSocket second;
    second.connectToHost("127.0.0.1", l.server.port());
    QVERIFY(second.waitForConnected(3000));
    QVERIFY(QTest::qWaitFor([&] { return closed() == 8; }, 3000));
    l.clock.step(VerifyWithinMs + 1);
    QVERIFY(QTest::qWaitFor([&] { return l.server.channelCount() == 1; }, 3000));
    QCOMPARE(l.client.state(), QAbstractSocket::ConnectedState);
}

void tst_NackLoopback::permitsLeftToTheSender_data()
{
    QTest::addColumn<int>("held");       // permits the sender holds
    QTest::addColumn<bool>("linked");    // the receiver's address is one the server prefers
    QTest::addColumn<bool>("served");    // while they are held
    QTest::newRow("2 held: the sender's 8 are left alone") << 2 << true << false;
    QTest::newRow("1 held: a linked receiver takes the ninth") << 1 << true << true;
    QTest::newRow("1 held: another peer leaves it to a linked one") << 1 << false << false;
    QTest::newRow("none held: another peer is served") << 0 << false << true;
}

// The sender takes 8 of the 10 permits for a frame: a reply batch never takes one it would wait
// for (a flood of retransmission requests used to stop the stream itself), and a peer the server
// does not prefer leaves one more for a linked receiver.
void tst_NackLoopback::permitsLeftToTheSender()
{
    QFETCH(int, held);
    QFETCH(bool, linked);
    QFETCH(bool, served);
    Loopback l([linked](RtpNackHostWorker &server) {
        server.setPreferred([linked](const QString &address) { return linked && address == QLatin1String("127.0.0.1"); });
    });
    QVERIFY(l.open());
    QCOMPARE(Loopback::describe(l.login()), QString("reply ok"));
    const EncodedStream &s = EncodedStream::get();
    const quint16 later = s.laterFrame();
    l.semaphore.acquire(held);
    l.send(videoAsk(later, {1}, 1) + cancel(CancelVideo, quint16(later - 2)));
    QCOMPARE(Loopback::describe(l.next()), QString("8 %1").arg(quint16(later - 2)));
    if (!served) {
        // The request was tried at once; another cancel's echo comes before any packet.
        l.send(cancel(CancelVideo, quint16(later - 1)));
        QCOMPARE(Loopback::describe(l.next()), QString("8 %1").arg(quint16(later - 1)));
        l.semaphore.release(held);
        held = 0;
    }
    QCOMPARE(Loopback::describe(l.next()), QString("packet %1.1").arg(later));
    l.semaphore.release(held);
    QVERIFY(QTest::qWaitFor([&] { return l.semaphore.available() == RtpConst::StockPermits; }, 3000));
}

void tst_NackLoopback::replyBudgets_data()
{
    QTest::addColumn<int>("others"); // receivers from addresses the server does not prefer, one each
    // The server of a seat's own stream prefers its central alone; the central's, its linked seats.
    QTest::addColumn<bool>("seatSender");
    QTest::newRow("a linked receiver asking for more than its burst") << 0 << false;
    QTest::newRow("three others from three addresses share one burst") << 3 << false;
    QTest::newRow("a seat's sender: three seats beside its central share one burst") << 3 << true;
}

// Receivers that ask for every packet the store holds, more than a burst of replies, on a clock that
// stands: a linked receiver (at a seat, its central) gets at most its own burst, and the receivers of
// other addresses get at most one burst between them (however many addresses they come from), never
// holding up the linked one. Once a burst's time has passed, more comes.
void tst_NackLoopback::replyBudgets()
{
    QFETCH(int, others);
    QFETCH(bool, seatSender);
    const EncodedStream &s = EncodedStream::get();
    int largest = 0;
    qint64 stored = 0;
    QList<quint16> frames;
    for (const auto &p : s.video) {
        largest = qMax(largest, NackConst::HeadSize + p->wireLength());
        stored += p->wireLength();
        if (!frames.contains(p->extension.frameCounter))
            frames << p->extension.frameCounter;
    }
    // A burst of about four packets, under what the short stream holds.
    const qint64 floor = 4 * RtpConst::PayloadSize;
    const qint64 burst = floor * ReplyBurstMs / 1000;
    QVERIFY2(stored > 2 * burst, qPrintable(QString::number(stored)));
    FakeSeatAddressBook seats;
    seats.setRunning(true);
    seats.link(1, 1, QStringLiteral("127.0.0.1"));
    Loopback l([&](RtpNackHostWorker &server) {
        server.setPreferred(seatSender ? AdmissionPool::only(QStringLiteral("127.0.0.1"))
                                       : ISeatAddressBook::linkedSeatsFirst(&seats));
        server.setReplyFloor(floor);
    });
    QVERIFY(QTest::qWaitFor([&] { return l.server.port() != 0; }, 3000));
    std::vector<std::unique_ptr<BudgetPeer>> peers;
    for (int i = 0; i <= others; ++i) {
        peers.push_back(std::make_unique<BudgetPeer>());
        QVERIFY(peers.back()->open(l.server.port(), QString("127.0.0.%1").arg(1 + i)));
    }
    QByteArray everything;
    for (quint16 frame : frames)
        everything += videoAsk(frame, {}, NeededUnknown);
    for (const auto &peer : peers) {
        peer->socket.write(everything);
        peer->socket.flush();
    }
    BudgetPeer &linked = *peers.front();
    const auto othersGot = [&peers] {
        qint64 sum = 0;
        for (size_t i = 1; i < peers.size(); ++i)
            sum += peers[i]->packetBytes;
        return sum;
    };
    const auto pumpAll = [&peers] {
        for (const auto &peer : peers)
            peer->pump();
    };
    // Each budget refused the packet that did not fit: a burst less at most one packet was sent.
    const auto filled = [&](qint64 linkedBefore, qint64 othersBefore) {
        return linked.packetBytes > linkedBefore + burst - largest
               && (others == 0 || othersGot() > othersBefore + burst - largest);
    };
    QVERIFY(QTest::qWaitFor([&] {
        pumpAll();
        return filled(0, 0);
    }, 5000));
    // While the clock stands nothing more comes.
    for (int i = 0; i < 30; ++i) {
        pumpAll();
        QTest::qWait(10);
    }
    QVERIFY2(linked.packetBytes <= burst, qPrintable(QString::number(linked.packetBytes)));
    QVERIFY2(othersGot() <= burst, qPrintable(QString::number(othersGot())));

    const qint64 linkedFirst = linked.packetBytes;
    const qint64 othersFirst = othersGot();
    l.clock.step(ReplyBurstMs);
    QVERIFY(QTest::qWaitFor([&] {
        pumpAll();
        return filled(linkedFirst, othersFirst);
    }, 5000));
    for (int i = 0; i < 30; ++i) {
        pumpAll();
        QTest::qWait(10);
    }
    QVERIFY2(linked.packetBytes <= linkedFirst + burst, qPrintable(QString::number(linked.packetBytes)));
    QVERIFY2(othersGot() <= othersFirst + burst, qPrintable(QString::number(othersGot())));
}

// Both ends of a link, each alone in the test thread on a socket pair: nothing at 10000 ms, a
// heartbeat at 10001, the end at 20001; the server's channel sleeps until each of these.
void tst_NackLoopback::keepAliveBoundaries_data()
{
    QTest::addColumn<bool>("serverEnd");
    QTest::newRow("server channel") << true;
    QTest::newRow("client link") << false;
}

void tst_NackLoopback::keepAliveBoundaries()
{
    QFETCH(bool, serverEnd);
    TestClock clock;
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    auto *near = new QTcpSocket;
    near->connectToHost("127.0.0.1", listener.serverPort());
    QVERIFY(near->waitForConnected(3000) && listener.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> far(listener.nextPendingConnection());

    NackSources sources;
    sources.clock = clock.link();
    NackCallback book;
    std::unique_ptr<NackChannel> channel;
    std::unique_ptr<NackLink> link;
    std::function<bool()> check;
    std::function<int()> heartbeats;
    if (serverEnd) {
        channel = std::make_unique<NackChannel>(near, &sources);
        check = [&] { return channel->check(); };
        heartbeats = [&] { return channel->heartbeatsSent(); };
        // A proved channel; the check would end an unproved one after 10 s.
        NackRequestCommand login;
        login.makeChallenge(TransVerify());
        const TransVerify verifier;
        sources.verifier = &verifier;
        far->write(wire(login, Request));
        far->flush();
        QVERIFY(QTest::qWaitFor([&] { return channel->isVerified(); }, 3000));
        QVERIFY(far->waitForReadyRead(3000));
        far->readAll();
        sources.verifier = nullptr;
    } else {
        link = std::make_unique<NackLink>(&sources.framer, &book, RtpConst::PayloadSize, clock.link());
        link->adopt(near);
        link->sendLogin();
        check = [&] { return link->check(); };
        heartbeats = [&] { return link->heartbeatsSent(); };
        QVERIFY(far->waitForReadyRead(3000));
        far->readAll();
    }

    // The server's channel sleeps until the check's next deadline: the first moment it may act.
    auto untilCheck = [&](int expected) {
        if (serverEnd)
            QCOMPARE(channel->untilCheckMs(), expected);
    };
    untilCheck(HeartbeatAfterMs + 1);
    clock.step(HeartbeatAfterMs);
    QVERIFY(check());
    QCOMPARE(heartbeats(), 0);
    untilCheck(1);
    clock.step(1);
    QVERIFY(check());
    QCOMPARE(heartbeats(), 1);
    untilCheck(SilentMs - HeartbeatAfterMs);
    QVERIFY(far->waitForReadyRead(3000));
    QCOMPARE(far->readAll().toHex(), QByteArray("0000"));
    clock.step(SilentMs - HeartbeatAfterMs - 1);
    QVERIFY(check());
    untilCheck(1);
    clock.step(1);
    QVERIFY(!check());
    if (serverEnd)
        delete near;
}

// The figures of the smoothed round trip, measured over a real link: the link's clock moves 40 ms
// between each request and its reply.
void tst_NackLoopback::linkRoundTripFigures()
{
    Loopback l;
    QVERIFY(QTest::qWaitFor([&] { return l.server.port() != 0; }, 3000));
    TestClock linkClock;
    NackCallback book;
    const ParseRawData framer;
    NackLink link(&framer, &book, RtpConst::PayloadSize, linkClock.link());
    link.connectTo("127.0.0.1", l.server.port());
    QVERIFY(link.socket()->waitForConnected(3000));

    link.sendLogin();
    linkClock.step(40);
    QVERIFY(QTest::qWaitFor([&] { return link.isVerified(); }, 3000));
    QCOMPARE(book.state(), int(NackCallback::Linked));
    int timeout = 0;
    QVERIFY(book.takeTimeout(timeout));
    QCOMPARE(timeout, 9);
    QCOMPARE(link.roundTrip().smoothed, 5);
    QCOMPARE(link.roundTrip().variation, 1);

    // Ten seconds on, the next request brings an empty timed request along.
    linkClock.step(HeartbeatAfterMs + 1);
    QCOMPARE(book.cancelVideo(1), 0);
    link.onDataSent();
    linkClock.step(40);
    QVERIFY(QTest::qWaitFor([&] { return book.takeTimeout(timeout); }, 3000));
    QCOMPARE(timeout, 17);
    QCOMPARE(link.roundTrip().smoothed, 9);
    QCOMPARE(link.roundTrip().variation, 2);
    QVERIFY(QTest::qWaitFor([&] {
        std::unique_ptr<NackCancelCommand> echo(book.takeVideoCancel());
        return echo && echo->number == 1;
    }, 3000));
}

void tst_NackLoopback::linkWorkerAsksAndReconnects()
{
    auto l = std::make_unique<Loopback>();
    QVERIFY(QTest::qWaitFor([&] { return l->server.port() != 0; }, 3000));
    const quint16 port = l->server.port();
    const EncodedStream &s = EncodedStream::get();

    TestClock clock;
    NackCallback book;
    RtpNackLinkWorker worker(RtpConst::PayloadSize, &book);
    worker.setClock(clock.link());
    worker.start();
    QVERIFY(worker.connectTo("127.0.0.1", port));
    QVERIFY(QTest::qWaitFor([&] { return book.state() == NackCallback::Linked; }, 5000));

    // A frame the receiver knows nothing of: every data packet comes back, the request is done.
    auto *ask = new NackRequestVideoCommand;
    ask->frameNumber = s.keyFrame();
    ask->needed = NeededUnknown;
    QCOMPARE(book.postVideoRequest(ask), 0);
    QList<int> numbers;
    QVERIFY(QTest::qWaitFor([&] {
        while (NackReplyVideoCommand *reply = book.takeVideoReply()) {
            numbers << (reply->packet ? reply->packet->extension.packetNumber : -1);
            delete reply;
        }
        return numbers.size() >= s.keyK();
    }, 5000));
    QList<int> expected;
    for (int n = 1; n <= s.keyK(); ++n)
        expected << n;
    QCOMPARE(numbers, expected);
    QCOMPARE(book.pendingVideoCount(), 0);

    // The server goes away with a request pending: the book is lost until the driver takes it back.
    auto *pending = new NackRequestVideoCommand;
    pending->frameNumber = s.keyFrame();
    pending->packetNumbers = {quint16(s.keyK() + 1)};
    pending->needed = 1;
    QCOMPARE(book.postVideoRequest(pending), 0);
    l.reset();
    QVERIFY(QTest::qWaitFor([&] { return book.state() == NackCallback::Lost; }, 5000));
    QList<quint16> frames;
    QList<quint16> audioNumbers;
    QVERIFY(book.resetAfterLoss(frames, audioNumbers));
    QCOMPARE(frames, QList<quint16>{s.keyFrame()});

    // The same server back on its port: the worker links again after its wait.
    l = std::make_unique<Loopback>();
    l->server.stop();
    l->server.start("127.0.0.1", port, 8);
    QVERIFY(QTest::qWaitFor([&] { return l->server.port() == port; }, 3000));
    clock.step(RetryWaitMs);
    QVERIFY(QTest::qWaitFor([&] { return worker.verifiedLinks() == 2; }, 5000));
    QCOMPARE(book.state(), int(NackCallback::Linked));

    // Port 0 ends the link and leaves the worker idle.
    QVERIFY(worker.connectTo(QString(), 0));
    QVERIFY(QTest::qWaitFor([&] { return book.state() == NackCallback::Lost; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return l->server.channelCount() == 0; }, 5000));
    QVERIFY(book.resetAfterLoss(frames, audioNumbers));
    QCOMPARE(worker.currentPort(), quint16(0));
    worker.stop();
    QCOMPARE(worker.verifiedLinks(), 2);
}

void tst_NackLoopback::linkWorkerFollowsNamedPeer()
{
    Loopback sender;
    Loopback relay;
    QVERIFY(QTest::qWaitFor([&] { return sender.server.port() != 0 && relay.server.port() != 0; }, 3000));
    NackCallback book;
    RtpNackLinkWorker worker(RtpConst::PayloadSize, &book);
    worker.start();
    QVERIFY(worker.connectTo("127.0.0.1", sender.server.port()));
    QVERIFY(QTest::qWaitFor([&] { return worker.verifiedLinks() == 1 && sender.server.channelCount() == 1; }, 5000));

    // The central names another peer: the link moves there once the book is back from the old one.
    QVERIFY(worker.connectTo("127.0.0.1", relay.server.port()));
    QVERIFY(QTest::qWaitFor([&] { return book.state() == NackCallback::Lost; }, 5000));
    QList<quint16> frames;
    QList<quint16> numbers;
    QVERIFY(book.resetAfterLoss(frames, numbers));
    QVERIFY(QTest::qWaitFor([&] { return worker.verifiedLinks() == 2 && relay.server.channelCount() == 1; }, 8000));
    QVERIFY(QTest::qWaitFor([&] { return sender.server.channelCount() == 0; }, 5000));
    QCOMPARE(worker.currentPort(), relay.server.port());
    worker.stop();
}

void tst_NackLoopback::peerQueueHoldsNine()
{
    NackCallback book;
    RtpNackLinkWorker worker(RtpConst::PayloadSize, &book);
    for (int i = 1; i <= 9; ++i)
        QVERIFY(worker.connectTo("127.0.0.1", quint16(i)));
    QVERIFY(!worker.connectTo("127.0.0.1", 10));
}

QTEST_GUILESS_MAIN(tst_NackLoopback)
#include "tst_NackLoopback.moc"
