#include "SeatBoxesFixture.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

class tst_CallbackDirect : public QObject
{
    Q_OBJECT

private slots:
    void closedRefusesAtOnce()
    {
        CallbackDirect box;
        auto *c = plain(WireConst::LoggedOut, 0);
        QVERIFY(!box.post(c));
        QCOMPARE(box.postLinked(c), 0);
        QVERIFY(!box.postPeer(c));
        QVERIFY(!box.postReply(c));
        delete c;
        QVERIFY(!box.take());
    }

    void peerThenReplyThenDirect()
    {
        CallbackDirect box;
        box.open(4);
        box.open(9);  // already open: the first link number stays
        QVERIFY(box.post(plain(WireConst::FilePort, 1)));
        QCOMPARE(box.postLinked(plain(WireConst::MulticastGroup, 2)), 4);
        QVERIFY(box.postReply(plain(WireConst::CameraReportGrant, 3)));
        QVERIFY(box.postPeer(plain(WireConst::DistributePeer, 4)));
        QStringList got;
        while (BasicCommand *c = box.take()) {
            got << SeatBoxes::describe(c);
            delete c;
        }
        QCOMPARE(got, (QStringList{"56#4", "174#3", "16#1", "19#2"}));

        box.post(plain(WireConst::FilePort, 5));
        box.close();  // what is still queued is deleted with the link
        QVERIFY(!box.take());
    }

    // A post that waits for room is let go by the sender's take or refused by the close.
    void waitingPostEndsWithRoomOrClose_data()
    {
        QTest::addColumn<bool>("closeInstead");
        QTest::newRow("sender takes one: queued") << false;
        QTest::newRow("link closes: refused") << true;
    }

    void waitingPostEndsWithRoomOrClose()
    {
        QFETCH(bool, closeInstead);
        CallbackDirect box;
        box.open(1);
        for (int i = 0; i < WireConst::DirectRingCapacity - 1; ++i)
            QVERIFY(box.post(plain(WireConst::FilePort, quint32(i))));
        BasicCommand *extra = plain(WireConst::FilePort, 999);
        auto posted = std::async(std::launch::async, [&] { return box.post(extra); });
        QVERIFY(posted.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout);
        if (closeInstead) {
            box.close();
        } else {
            delete box.take();
        }
        QVERIFY(posted.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
        const bool queued = posted.get();
        QCOMPARE(queued, !closeInstead);
        if (!queued)
            delete extra;
        box.close();
    }
};

QTEST_APPLESS_MAIN(tst_CallbackDirect)
#include "tst_CallbackDirect.moc"
