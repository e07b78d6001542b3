#include "net/link/SeatOutbox.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
struct CountedCommand : BasicCommand
{
    CountedCommand() { ++alive; }
    ~CountedCommand() override { --alive; }
    static std::atomic<int> alive;
};
std::atomic<int> CountedCommand::alive{0};

struct CountedReport : RtpReportCommand
{
    CountedReport() { ++alive; }
    ~CountedReport() override { --alive; }
    static std::atomic<int> alive;
};
std::atomic<int> CountedReport::alive{0};
} // namespace

class tst_SeatOutbox : public QObject
{
    Q_OBJECT

private slots:
    void postWhileClosed()
    {
        SeatOutbox box;
        QVERIFY(!box.isOpen());
        CountedCommand c;
        QVERIFY(!box.post(&c));
        CountedReport r;
        QVERIFY(!box.postReport(&r));
        QVERIFY(!box.take());
        QVERIFY(!box.takeReport());
    }

    void postTakeAndCapacity()
    {
        SeatOutbox box;
        box.open();
        std::vector<CountedCommand *> posted;
        for (int i = 0; i < 9; ++i) {
            posted.push_back(new CountedCommand);
            QVERIFY(box.post(posted.back()));
        }
        CountedCommand refused;
        QVERIFY(!box.post(&refused));  // ring of 10 holds 9
        QCOMPARE(box.take(), posted[0]);
        delete posted[0];
        box.close();
    }

    void closeDeletesQueued()
    {
        CountedCommand::alive = 0;
        CountedReport::alive = 0;
        SeatOutbox box;
        box.open();
        QVERIFY(box.post(new CountedCommand));
        QVERIFY(box.post(new CountedCommand));
        QVERIFY(box.postReport(new CountedReport));
        box.close();
        QCOMPARE(CountedCommand::alive.load(), 0);
        QCOMPARE(CountedReport::alive.load(), 0);
        QVERIFY(!box.isOpen());
        CountedCommand c;
        QVERIFY(!box.post(&c));
        box.open();
        QVERIFY(box.post(new CountedCommand));
    } // the box's rings delete what is still queued

    // Several modules post from their own threads; the mutex makes them one producer for the
    // sender thread, which takes without the lock.
    void senderWaitsForAPost_data()
    {
        QTest::addColumn<QString>("then");  // what another thread does while the sender waits
        QTest::addColumn<bool>("queued");
        QTest::newRow("a command is posted -> woken, something queued") << "post" << true;
        QTest::newRow("a report is posted -> woken, something queued") << "report" << true;
        QTest::newRow("the box closes -> woken, nothing queued") << "close" << false;
    }
    // The sender sleeps on an empty box instead of looking every millisecond; a post or a close
    // wakes it long before its bound.
    void senderWaitsForAPost()
    {
        QFETCH(QString, then);
        QFETCH(bool, queued);
        SeatOutbox box;
        box.open();
        QVERIFY(!box.waitPosted(1));
        CountedCommand c;
        CountedReport r;
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (then == QLatin1String("post"))
                box.post(&c);
            else if (then == QLatin1String("report"))
                box.postReport(&r);
            else
                box.close();
        });
        const auto from = std::chrono::steady_clock::now();
        const bool woken = box.waitPosted(60000);
        const auto waited = std::chrono::steady_clock::now() - from;
        other.join();
        QCOMPARE(woken, queued);
        QVERIFY(waited < std::chrono::seconds(30));
        box.take();
        box.takeReport();
    }

    void manyPostersOneSender()
    {
        CountedCommand::alive = 0;
        constexpr int posters = 4;
        constexpr int perPoster = 5000;
        SeatOutbox box;
        box.open();
        std::atomic<bool> timedOut{false};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::vector<std::thread> threads;
        for (int t = 0; t < posters; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < perPoster; ++i) {
                    auto *c = new CountedCommand;
                    c->head.type = quint32(t);
                    c->head.number = quint32(i);
                    while (!box.post(c)) {
                        if (std::chrono::steady_clock::now() > deadline) {
                            timedOut = true;
                            delete c;
                            return;
                        }
                        std::this_thread::yield();
                    }
                }
            });
        }
        std::vector<quint32> next(posters, 0);
        bool inOrder = true;
        int taken = 0;
        while (taken < posters * perPoster && !timedOut) {
            BasicCommand *c = box.take();
            if (!c) {
                if (std::chrono::steady_clock::now() > deadline)
                    timedOut = true;
                std::this_thread::yield();
                continue;
            }
            inOrder = inOrder && c->head.number == next[c->head.type]++;
            ++taken;
            delete c;
        }
        for (auto &t : threads)
            t.join();
        box.close();
        QVERIFY(!timedOut);
        QVERIFY(inOrder);
        QCOMPARE(taken, posters * perPoster);
        QCOMPARE(CountedCommand::alive.load(), 0);
    }
};

QTEST_APPLESS_MAIN(tst_SeatOutbox)
#include "tst_SeatOutbox.moc"
