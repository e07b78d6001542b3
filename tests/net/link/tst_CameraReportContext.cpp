#include "net/link/CameraReportContext.h"

#include <QtTest>

class tst_CameraReportContext : public QObject
{
    Q_OBJECT

private slots:
    void fiveReportAndTheSixthWaits()
    {
        CameraReportContext limiter;
        for (quint8 c = 1; c <= 5; ++c)
            QVERIFY(limiter.admit(SeatPosition(1, c)));
        QVERIFY(limiter.admit(SeatPosition(1, 3)));   // admitted already
        QVERIFY(!limiter.admit(SeatPosition(2, 1)));
        QVERIFY(!limiter.admit(SeatPosition(2, 1)));  // waits once
        QVERIFY(!limiter.admit(SeatPosition(2, 2)));
        QCOMPARE(limiter.waitingCount(), 2);
        QCOMPARE(limiter.promote(), SeatPosition());  // no slot free

        // An admitted seat goes offline: the longest-waiting one takes its slot.
        QVERIFY(limiter.release(SeatPosition(1, 4)));
        QCOMPARE(limiter.promote(), SeatPosition(2, 1));
        QVERIFY(limiter.admit(SeatPosition(2, 1)));
        QCOMPARE(limiter.admittedCount(), 5);

        // A waiting seat that leaves gives up its place without freeing a slot.
        QVERIFY(!limiter.release(SeatPosition(2, 2)));
        QCOMPARE(limiter.waitingCount(), 0);
        QVERIFY(!limiter.release(SeatPosition(9, 9)));
        QVERIFY(limiter.release(SeatPosition(1, 1)));
        QCOMPARE(limiter.promote(), SeatPosition());
    }
};

QTEST_APPLESS_MAIN(tst_CameraReportContext)
#include "tst_CameraReportContext.moc"
