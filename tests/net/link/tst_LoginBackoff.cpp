#include "net/link/LoginBackoff.h"
#include "net/wire/WireConst.h"

#include <QtTest>

// The wait of an address's logins after refusals, without sockets or threads, on a clock the test
// steps: nothing at once before the limit, nothing held after it.
class tst_LoginBackoff : public QObject
{
    Q_OBJECT

    const QString peer = QStringLiteral("192.168.1.50");

private slots:
    void waitGrowsWithRefusalsInARow_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("none: at once") << 0 << qint64(0);
        QTest::newRow("one mistyped password") << 1 << qint64(250);
        QTest::newRow("two") << 2 << qint64(500);
        QTest::newRow("four") << 4 << qint64(2000);
        QTest::newRow("five: the bound") << 5 << qint64(4000);
        QTest::newRow("a flood: still the bound") << 200 << qint64(4000);
    }
    // Each refusal comes as soon as the previous wait allowed; the wait counts from the last one.
    void waitGrowsWithRefusalsInARow()
    {
        QFETCH(int, refusals);
        QFETCH(qint64, wait);
        LoginBackoff backoff;
        qint64 now = 1000;
        for (int i = 0; i < refusals; ++i) {
            now += backoff.waitOf(peer, now);
            backoff.judging(peer, now);
            backoff.refused(peer, now);
        }
        QCOMPARE(backoff.waitOf(peer, now), wait);
        if (wait > 0)
            QCOMPARE(backoff.waitOf(peer, now + wait - 1), qint64(1));
        QCOMPARE(backoff.waitOf(peer, now + wait), qint64(0));
        // A seat retries on its own after SeatRetryMs: however often it was refused, it never waits.
        QCOMPARE(backoff.waitOf(peer, now + WireConst::SeatRetryMs), qint64(0));
    }

    void startsAnew_data()
    {
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<qint64>("quietMs");
        QTest::addColumn<qint64>("nextWait");
        QTest::newRow("its seat admitted") << true << qint64(0) << qint64(250);
        QTest::newRow("quiet just over a minute") << false << LoginBackoff::ForgetAfterMs + 1 << qint64(250);
        QTest::newRow("quiet exactly a minute: still counted") << false << LoginBackoff::ForgetAfterMs << qint64(4000);
    }
    // After a run of refusals the address starts anew once its seat was admitted or it kept quiet.
    void startsAnew()
    {
        QFETCH(bool, admitted);
        QFETCH(qint64, quietMs);
        QFETCH(qint64, nextWait);
        LoginBackoff backoff;
        const qint64 start = 1000;
        for (int i = 0; i < 6; ++i)
            backoff.refused(peer, start);
        if (admitted)
            backoff.admitted(peer);
        const qint64 later = start + quietMs;
        QCOMPARE(backoff.waitOf(peer, later), qint64(0));
        // As the lobby does: the login goes to be judged, then its refusal comes.
        backoff.judging(peer, later);
        backoff.refused(peer, later);
        QCOMPARE(backoff.waitOf(peer, later), nextWait);
    }

    // Logins held back together go to be judged one a wait, not all at once when it ends; another
    // address is never held by them.
    void judgingHoldsTheNextOtherAddressesGo()
    {
        LoginBackoff backoff;
        backoff.refused(peer, 1000);
        backoff.refused(peer, 1000);
        QCOMPARE(backoff.waitOf(peer, 1500), qint64(0));
        backoff.judging(peer, 1500);
        QCOMPARE(backoff.waitOf(peer, 1500), qint64(500));
        QCOMPARE(backoff.waitOf(peer, 1999), qint64(1));
        QCOMPARE(backoff.waitOf(QStringLiteral("192.168.1.51"), 1500), qint64(0));
        // Its verdict comes: the wait of the third refusal counts from it.
        backoff.refused(peer, 1600);
        QCOMPARE(backoff.waitOf(peer, 1600), qint64(1000));
        // An address never refused is not held while its login is judged.
        backoff.judging(QStringLiteral("192.168.1.51"), 1600);
        QCOMPARE(backoff.waitOf(QStringLiteral("192.168.1.51"), 1600), qint64(0));
    }

    // Refusals from ever more addresses keep a bounded record: the quietest is forgotten first,
    // the latest are still held. A guesser refused again and again among them is never the
    // quietest: its run of refusals goes on. An address admitted between two refusals is
    // remembered by its newer one alone.
    void remembersABoundedNumberOfAddresses_data()
    {
        QTest::addColumn<int>("guesses");
        QTest::addColumn<bool>("admittedFirst");
        QTest::newRow("a flood of new addresses: the quietest goes first") << 0 << false;
        QTest::newRow("the first address guessing again among them stays held") << 8 << false;
        QTest::newRow("the first address refused, admitted, refused again: forgotten in its turn") << 0 << true;
    }

    void remembersABoundedNumberOfAddresses()
    {
        QFETCH(int, guesses);
        QFETCH(bool, admittedFirst);
        LoginBackoff backoff;
        const auto address = [](int i) { return QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250); };
        if (admittedFirst) {
            backoff.refused(address(0), 999);
            backoff.admitted(address(0));
        }
        const int addresses = LoginBackoff::MaxAddresses + 50;
        const int guessEvery = guesses > 0 ? addresses / guesses : addresses;
        qint64 lastGuess = 1000;
        for (int i = 0; i < addresses; ++i) {
            backoff.refused(address(i), 1000 + i);
            if (i > 0 && i % guessEvery == 0) {
                backoff.refused(address(0), 1000 + i);
                lastGuess = 1000 + i;
            }
        }
        QCOMPARE(backoff.addressCount(), LoginBackoff::MaxAddresses);
        const qint64 now = 1000 + addresses;
        const int last = addresses - 1;
        QVERIFY(backoff.waitOf(address(last), now) > 0);
        QVERIFY(backoff.waitOf(address(last - 1), now) > 0);
        if (guesses > 0)
            QCOMPARE(backoff.waitOf(address(0), now), lastGuess + LoginBackoff::MaxWaitMs - now);
        // The quietest address was forgotten: refused again, it waits as after a first refusal.
        const int quietest = guesses > 0 ? 1 : 0;
        backoff.refused(address(quietest), now);
        QCOMPARE(backoff.waitOf(address(quietest), now), LoginBackoff::FirstWaitMs);
    }
};

QTEST_GUILESS_MAIN(tst_LoginBackoff)
#include "tst_LoginBackoff.moc"
