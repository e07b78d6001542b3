#include "media/nack/RtpNackLinkWorker.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpPacker.h"
#include "media/receive/RtpReceiveCounter.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/StreamCommands.h"
#include "net/udp/TransUdper.h"
#include "net/wire/WireConst.h"
#include "share/seat/SharePresentModule.h"
#include "share/stream/VideoReceiveStream.h"

#include "SeatTransport.h"
#include "ShareSender.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

constexpr quint16 StreamPort = 27431;
constexpr quint32 SharePresentModuleGroup = (230u << 24) | (5u << 16) | (6u << 8) | 7u;

quint64 sum(const QByteArray &data)
{
    quint64 h = 1469598103934665603ULL;
    for (char c : data)
        h = (h ^ quint8(c)) * 1099511628211ULL;
    return h;
}

// Starts a stream on the test's group whose reports the test takes by hand, as the hub's pump would
// (the pump is stopped); true once its own retransmission server listens and reports have begun.
bool startForReports(VideoReceiveStream &stream, RtpPackManager &hub, quint32 ssrc, quint32 activityNumber)
{
    VideoReceiveStream::Config config;
    config.activityNumber = activityNumber;
    config.ssrc = ssrc;
    config.payloadSize = 1022;
    config.group = QStringLiteral("230.5.6.7");
    if (!stream.start(config))
        return false;
    hub.stop();
    return QTest::qWaitFor([&] { return stream.serverPort() != 0; }, 5000);
}

} // namespace

// The seat's share presenter against a real stream on the loopback: which offers it takes, the
// group it joins, the pictures it hands to its view (each kept until the next), the peer it asks
// for repairs, and its reception reports.
class tst_SharePresentModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<SeatTransport> m_seat;
    TransUdper *m_udper = nullptr;
    SeatLinkWorker *m_link = nullptr;

private slots:
    void init()
    {
        m_seat = std::make_unique<SeatTransport>(StreamPort);
        QTRY_VERIFY(m_seat->bound());
        m_udper = m_seat->udper.get();
        m_link = m_seat->link.get();
    }
    void cleanup() { m_seat.reset(); }

    void offers_data()
    {
        QTest::addColumn<quint32>("ssrc");
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<quint32>("group");
        QTest::addColumn<bool>("presents");
        QTest::newRow("230.5.6.7") << 77u << 1022 << SharePresentModuleGroup << true;
        QTest::newRow("payload 1401") << 77u << 1401 << SharePresentModuleGroup << false;
        QTest::newRow("payload 63") << 77u << 63 << SharePresentModuleGroup << false;
        QTest::newRow("unicast group") << 77u << 1022 << 0x0A000001u << false;
        QTest::newRow("group 0") << 77u << 1022 << 0u << false;
        QTest::newRow("stream id 0") << 0u << 1022 << SharePresentModuleGroup << false;
    }

    // Only an offer with a payload size in 64..1400 and a multicast group is presented; the group
    // is the one the four bytes name, most significant first.
    void offers()
    {
        QFETCH(quint32, ssrc);
        QFETCH(int, payloadSize);
        QFETCH(quint32, group);
        QFETCH(bool, presents);
        SharePresentModule module(m_link, m_udper);
        QSignalSpy started(&module, &SharePresentModule::startedChanged);
        module.start(5, ssrc, quint16(payloadSize), group, 3, ISharePresent::Sender::Central);
        QCOMPARE(module.started(), presents);
        QCOMPARE(started.size(), presents ? 1 : 0);
        if (presents) {
            QCOMPARE(module.groupText(), QStringLiteral("230.5.6.7"));
            QTRY_VERIFY(m_udper->joinedGroups().contains(QStringLiteral("230.5.6.7")));
            QCOMPARE(m_udper->payloadSize.load(), payloadSize);
        } else {
            QVERIFY(!m_udper->joinedGroups().contains(QStringLiteral("230.5.6.7")));
            QCOMPARE(module.offers().refusedCount(), 1);
        }
        module.stop();
        QVERIFY(!module.started());
        QTRY_VERIFY(!m_udper->joinedGroups().contains(QStringLiteral("230.5.6.7")));
    }

    // A 103 while nothing is presented changes nothing; a second 72 while presenting is ignored.
    void idleAndRepeatedCommands()
    {
        SharePresentModule module(m_link, m_udper);
        RtpPeerCommand peer;
        peer.port = 4000;
        peer.address.setText(QStringLiteral("127.0.0.1"));
        module.assignPeer(peer);
        QVERIFY(!module.started());
        module.start(5, 77, 1022, SharePresentModuleGroup, 3, ISharePresent::Sender::Central);
        QVERIFY(module.started());
        const int run = module.stream().runNumber();
        module.start(6, 78, 1022, SharePresentModuleGroup + 1, 3, ISharePresent::Sender::Central);
        QCOMPARE(module.stream().runNumber(), run);
        QCOMPARE(module.stream().config().ssrc, 77u);
    }

    void peerWhilePresenting_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("taken");
        QTest::newRow("before the start") << "idle" << false;
        QTest::newRow("while presenting") << "presenting" << true;
        QTest::newRow("after a stop") << "stopped" << false;
    }

    // The link hands a repair peer (103) on its own thread to the stream modules in turn, until
    // one takes it: the presenter takes it only while it presents, else the next module (the live
    // video's) gets it.
    void peerWhilePresenting()
    {
        QFETCH(QString, when);
        QFETCH(bool, taken);
        QVERIFY(m_seat->logIn());
        SharePresentModule module(m_link, m_udper);
        if (when != "idle")
            module.start(5, 77, 1022, SharePresentModuleGroup, 3, ISharePresent::Sender::Central);
        if (when == "stopped")
            module.stop();
        QCOMPARE(m_seat->peerPassedOn(4000), taken ? 0 : 1);
    }

    // The stream reaches the view picture by picture; each picture the view got stays as it was
    // until the next one came. The peer the central names is asked for repairs; stopping frees
    // the stream, and a new offer starts from an empty store that waits for a key frame: nothing
    // of the old stream, which still goes on, reaches it.
    void presentsTheStream()
    {
        SharePresentModule module(m_link, m_udper);
        int shown = 0;
        int changedWhileHeld = 0;
        QByteArray held;
        quint64 heldSum = 0;
        QSize size;
        QObject::connect(&module, &SharePresentModule::receiveFrame,
                         [&](int width, int height, const QByteArray &data) {
                             if (!held.isNull() && sum(held) != heldSum)
                                 ++changedWhileHeld;
                             held = data;
                             heldSum = sum(data);
                             size = QSize(width, height);
                             ++shown;
                         });
        // The seat listens before the stream's first key frame: here no central passes its wish
        // for another one on.
        module.start(9, 0x51A2E, 1022, SharePresentModuleGroup, 1, ISharePresent::Sender::Central);
        QTRY_VERIFY(m_udper->joinedGroups().contains(QStringLiteral("230.5.6.7")));
        ShareSender sender;
        QVERIFY(sender.start(0x51A2E, QStringLiteral("230.5.6.7"), StreamPort));
        QTRY_VERIFY(sender.stream.isLaunched());
        RtpPeerCommand peer;
        peer.port = sender.stream.serverPort();
        peer.address.setText(QStringLiteral("127.0.0.1"));
        module.assignPeer(peer);
        QTRY_VERIFY_WITH_TIMEOUT(shown >= 20, 15000);
        QCOMPARE(size, QSize(320, 240));
        QCOMPARE(changedWhileHeld, 0);
        QTRY_VERIFY(module.stream().receiver().link()->verifiedLinks() >= 1);
        QTRY_VERIFY(module.stream().serverPort() != 0);

        module.stop();
        held = QByteArray();
        QVERIFY(!module.stream().heldPicture());
        const int shownBefore = shown;
        module.start(10, 0x51A2F, 1022, SharePresentModuleGroup, 1, ISharePresent::Sender::Central);
        const int sent = sender.stream.framesSent();
        QTRY_VERIFY(sender.stream.framesSent() >= sent + 3);
        QVERIFY(module.stream().receiver().videoStore()->expectsKeyFrame());
        QCOMPARE(module.stream().receiver().videoStore()->pendingCount(), 0);
        QCOMPARE(shown, shownBefore);
    }

    // The central sends from the address the seat's link reaches it on: a run of the stream's
    // packets from another address, sent before the central's first one, is dropped rather than
    // learned as the stream's sender, and the central's stream is shown.
    void runFromAnotherAddressBeforeTheCentral()
    {
        QVERIFY(m_seat->logIn());
        SharePresentModule module(m_link, m_udper);
        int shown = 0;
        QObject::connect(&module, &SharePresentModule::receiveFrame, [&](int, int, const QByteArray &) { ++shown; });
        module.start(9, 0x51A30, 1022, SharePresentModuleGroup, 1, ISharePresent::Sender::Central);
        QTRY_VERIFY(m_udper->joinedGroups().contains(QStringLiteral("230.5.6.7")));

        QUdpSocket forger;
        QVERIFY(forger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        RtpFrameWriter writer(0x51A30, 1022, 500);
        int sent = 0;
        for (int frame = 0; frame < 4; ++frame) {
            QByteArray body(3000, char(0x41 + frame));
            body[0] = char(frame ? 0x41 : 0x65);
            const H264NalUnit unit{reinterpret_cast<const unsigned char *>(body.constData()), int(body.size()), 0};
            const qint64 time = 1000 + frame * 40;
            const int kind = frame ? 3 : 1;
            for (const auto &p : writer.writeFrame(H264Packer::pack({kind, time, time}, {unit}, 1022, true), kind)) {
                QCOMPARE(forger.writeDatagram(reinterpret_cast<const char *>(p->buffer), p->wireLength(),
                                              QHostAddress(QStringLiteral("230.5.6.7")), StreamPort),
                         qint64(p->wireLength()));
                ++sent;
            }
        }
        QVERIFY(sent >= 8);
        RtpPacker *packer = module.stream().receiver().packer();
        QVERIFY(packer);
        QTRY_COMPARE(packer->foreignCount(), sent);

        ShareSender sender;
        QVERIFY(sender.start(0x51A30, QStringLiteral("230.5.6.7"), StreamPort));
        QTRY_VERIFY_WITH_TIMEOUT(shown >= 5, 15000);
        QCOMPARE(packer->foreignCount(), sent);
    }

    // Reports: 102 while a key frame is wanted, else 101, with the counter's window; the first
    // report after the own server listens carries its port and the stream id, and when it could
    // not be queued the next one carries them instead.
    void reports()
    {
        RtpPackManager hub;
        std::vector<std::unique_ptr<RtpReportCommand>> queued;
        bool refuse = true;
        VideoReceiveStream stream(&hub, nullptr, [&](std::unique_ptr<RtpReportCommand> &report) {
            if (refuse)
                return false;
            queued.push_back(std::move(report));
            return true;
        });
        QVERIFY(startForReports(stream, hub, 0xABC, 31));
        RtpReceiveCounter counter;
        counter.keyFrameWanted = true;
        stream.statistics(0xABC, counter); // refused: the port waits for the next report
        refuse = false;
        stream.statistics(0xABC, counter);
        counter.keyFrameWanted = false;
        stream.statistics(0xABC, counter);
        QCOMPARE(queued.size(), size_t(2));
        QCOMPARE(queued.at(0)->head.type, quint32(WireConst::RtpReportKeyFrame));
        QCOMPARE(queued.at(0)->head.number, 31u);
        QVERIFY(queued.at(0)->hasExtra);
        QCOMPARE(queued.at(0)->port, stream.serverPort());
        QCOMPARE(queued.at(0)->extra, 0xABCu);
        QCOMPARE(queued.at(1)->head.type, quint32(WireConst::RtpReport));
        QVERIFY(!queued.at(1)->hasExtra);
        stream.stop();
    }

    // A picture that does not decode (a frame another host sent with the central's address, say)
    // damages the pictures after it until the next key frame: the next report asks for one (that
    // it comes a second after the last rather than five is the counter's rule, held on its own
    // stepped clock).
    void undecodablePictureAsksForAKeyFrame()
    {
        RtpPackManager hub;
        VideoReceiveStream stream(&hub, nullptr, [](std::unique_ptr<RtpReportCommand> &) { return false; });
        QVERIFY(startForReports(stream, hub, 0xABD, 0));
        RtpReceiveCounter &counter = stream.receiver().counter();
        // A report is taken once; QTRY would ask twice.
        QVERIFY(QTest::qWaitFor([&] { return counter.tryRecord(false); }, 5000));
        QVERIFY(!counter.keyFrameWanted);
        auto *junk = new MediaFrame(64);
        std::memset(junk->data, 0xFF, 64);
        junk->frameKind = 3;
        QVERIFY(stream.receiver().videoFrames()->push(junk));
        // Without the wish the next report is the long period's, and asks for nothing.
        QVERIFY(QTest::qWaitFor([&] { return counter.tryRecord(false); }, 3 * RtpReceiveCounter::MaxPeriod));
        QVERIFY(counter.keyFrameWanted);
        stream.stop();
    }
};

QTEST_GUILESS_MAIN(tst_SharePresentModule)
#include "tst_SharePresentModule.moc"
