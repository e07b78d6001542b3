#include "media/nack/NackCallback.h"
#include "media/nack/NackRoundTrip.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QtTest>

namespace {

struct CountingObserver : NackCallback::IRequestObserver
{
    int notified = 0;
    void notify() override { ++notified; }
};

NackRequestVideoCommand *videoRequest(quint16 frame, QVector<quint16> numbers, quint16 needed)
{
    auto *r = new NackRequestVideoCommand;
    r->frameNumber = frame;
    r->packetNumbers = std::move(numbers);
    r->needed = needed;
    return r;
}

NackReplyVideoCommand *packetReply(quint16 frame, int k)
{
    auto *reply = new NackReplyVideoCommand;
    reply->frameNumber = frame;
    reply->packet = std::make_unique<H264_Rtp_Data>(40, 0);
    reply->packet->extension.frameCounter = frame;
    reply->packet->extension.k = quint16(k);
    return reply;
}

NackReplyVideoCommand *goneReply(quint16 frame)
{
    auto *reply = new NackReplyVideoCommand;
    reply->frameNumber = frame;
    return reply;
}

QList<quint16> pendingFrames(NackCallback &book)
{
    QList<quint16> frames;
    // A lost link hands everything back, newest first.
    book.detach();
    QList<quint16> audio;
    book.resetAfterLoss(frames, audio);
    std::reverse(frames.begin(), frames.end());
    return frames;
}

} // namespace

class tst_NackCallback : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void postingNeedsALink();
    void resetWaitsForQueuedReplies();
    void audioNumbers();
    void roundTrip_data();
    void roundTrip();
};

// Pending frames, then the replies the link leaves, then what is still pending.
void tst_NackCallback::replies_data()
{
    QTest::addColumn<QList<int>>("pending");   // frame numbers, each asking for 65535 unless below
    QTest::addColumn<int>("needed");
    QTest::addColumn<QList<int>>("packets");   // packet replies: frame numbers (k = 4)
    QTest::addColumn<int>("gone");             // a gone reply for this frame, -1 none
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("oldestNeeded");

    QTest::newRow("65535 takes k from the first packet: 4 - 1 = 3")
        << QList<int>{30} << 65535 << QList<int>{30} << -1 << QList<int>{30} << 3;
    QTest::newRow("needed counts down to finished")
        << QList<int>{30, 31} << 2 << QList<int>{30, 30} << -1 << QList<int>{31} << 2;
    QTest::newRow("gone 20 drops 18, 19, 20 and keeps 21")
        << QList<int>{21, 18, 20, 19} << 1 << QList<int>{} << 20 << QList<int>{21} << 1;
    QTest::newRow("gone across the wrap") << QList<int>{65534, 65535, 0, 1} << 1 << QList<int>{} << 0
                                          << QList<int>{1} << 1;
    QTest::newRow("reply for a frame not asked for") << QList<int>{5} << 1 << QList<int>{6} << 4
                                                     << QList<int>{5} << 1;
}

void tst_NackCallback::replies()
{
    QFETCH(QList<int>, pending);
    QFETCH(int, needed);
    QFETCH(QList<int>, packets);
    QFETCH(int, gone);
    QFETCH(QList<int>, left);
    QFETCH(int, oldestNeeded);

    NackCallback book;
    CountingObserver link;
    QVERIFY(book.attach(&link));
    for (int f : pending)
        QCOMPARE(book.postVideoRequest(videoRequest(quint16(f), {}, quint16(needed))), 0);
    QCOMPARE(link.notified, pending.size());
    for (int f : packets)
        QVERIFY(book.pushVideoReply(packetReply(quint16(f), 4)));
    if (gone >= 0)
        QVERIFY(book.pushVideoReply(goneReply(quint16(gone))));
    while (NackReplyVideoCommand *reply = book.takeVideoReply())
        delete reply;

    quint16 oldest = 0;
    quint16 oldestLeft = 0;
    QVERIFY(book.oldestVideo(oldest, &oldestLeft));
    QCOMPARE(int(oldestLeft), oldestNeeded);
    QList<int> got;
    for (quint16 f : pendingFrames(book))
        got << f;
    QCOMPARE(got, left);
}

void tst_NackCallback::postingNeedsALink()
{
    NackCallback book;
    auto request = std::unique_ptr<NackRequestVideoCommand>(videoRequest(1, {1}, 1));
    QCOMPARE(book.postVideoRequest(request.get()), -1);
    QCOMPARE(book.cancelVideo(1), -1);
    CountingObserver link;
    QVERIFY(book.attach(&link));
    QVERIFY(!book.attach(&link));
    // The outgoing ring holds 199 frames; the 200th is refused and stays with the caller.
    for (int i = 0; i < 199; ++i)
        QCOMPARE(book.cancelAudio(quint16(i)), 0);
    QCOMPARE(book.postVideoRequest(request.get()), -1);
    delete book.takeOutgoing();
    QCOMPARE(book.postVideoRequest(request.release()), 0);
    QCOMPARE(book.pendingVideoCount(), 1);
}

void tst_NackCallback::resetWaitsForQueuedReplies()
{
    NackCallback book;
    CountingObserver link;
    QVERIFY(book.attach(&link));
    for (quint16 f : {7, 9, 8})
        QCOMPARE(book.postVideoRequest(videoRequest(f, {1}, 1)), 0);
    auto *audio = new NackRequestAudioCommand;
    audio->sequenceNumbers = {300, 200};
    QCOMPARE(book.postAudioRequest(audio), 0);
    QVERIFY(book.pushVideoReply(goneReply(1)));
    book.detach();
    QCOMPARE(book.state(), int(NackCallback::Lost));

    QList<quint16> frames;
    QList<quint16> numbers;
    QVERIFY(!book.resetAfterLoss(frames, numbers));
    QCOMPARE(book.state(), int(NackCallback::Lost));
    delete book.takeVideoReply();
    QVERIFY(book.resetAfterLoss(frames, numbers));
    QCOMPARE(frames, (QList<quint16>{9, 8, 7}));
    QCOMPARE(numbers, (QList<quint16>{300, 200}));
    QCOMPARE(book.state(), int(NackCallback::Idle));
    QCOMPARE(book.pendingVideoCount(), 0);
    QVERIFY(!book.takeOutgoing());
}

void tst_NackCallback::audioNumbers()
{
    NackCallback book;
    CountingObserver link;
    QVERIFY(book.attach(&link));
    auto *request = new NackRequestAudioCommand;
    request->sequenceNumbers = {10, 11, 12, 13};
    QCOMPARE(book.postAudioRequest(request), 0);
    auto *packet = new NackReplyAudioCommand;
    packet->sequenceNumber = 12;
    packet->packet = std::make_unique<Speex_Rtp_Data>(25);
    QVERIFY(book.pushAudioReply(packet));
    auto *gone = new NackReplyAudioCommand;
    gone->sequenceNumber = 10;
    QVERIFY(book.pushAudioReply(gone));
    delete book.takeAudioReply();
    delete book.takeAudioReply();
    QCOMPARE(book.pendingAudioCount(), 2);
    quint16 oldest = 0;
    QVERIFY(book.oldestAudio(oldest));
    QCOMPARE(oldest, quint16(11));
    QCOMPARE(book.cancelAudio(11), 0);
    QVERIFY(book.oldestAudio(oldest));
    QCOMPARE(oldest, quint16(13));
}

void tst_NackCallback::roundTrip_data()
{
    QTest::addColumn<QList<int>>("totals");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QList<int>>("smoothed");
    QTest::addColumn<QList<int>>("variation");
    QTest::addColumn<QList<int>>("timeouts");

    QTest::newRow("two samples of 40") << QList<int>{40, 40} << QList<int>{0, 0} << QList<int>{5, 9}
                                       << QList<int>{1, 2} << QList<int>{9, 17};
    QTest::newRow("server hold is taken off") << QList<int>{45, 70} << QList<int>{5, 30} << QList<int>{5, 9}
                                              << QList<int>{1, 2} << QList<int>{9, 17};
    QTest::newRow("a late reply widens the variation") << QList<int>{40, 40, 200} << QList<int>{0, 0, 0}
                                                       << QList<int>{5, 9, 33} << QList<int>{1, 2, 8}
                                                       << QList<int>{9, 17, 65};
}

void tst_NackCallback::roundTrip()
{
    QFETCH(QList<int>, totals);
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, smoothed);
    QFETCH(QList<int>, variation);
    QFETCH(QList<int>, timeouts);
    NackRoundTrip rtt;
    for (int i = 0; i < totals.size(); ++i) {
        QCOMPARE(rtt.add(totals[i], held[i]), timeouts[i]);
        QCOMPARE(rtt.smoothed, smoothed[i]);
        QCOMPARE(rtt.variation, variation[i]);
    }
}

QTEST_GUILESS_MAIN(tst_NackCallback)
#include "tst_NackCallback.moc"
