#include "net/link/FrameRecord.h"
#include "net/base/PairRing.h"
#include "net/base/RingQueue.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
struct Counted
{
    explicit Counted(int v = 0) : value(v) { ++alive; }
    virtual ~Counted() { --alive; }
    int value;
    static std::atomic<int> alive;
};
std::atomic<int> Counted::alive{0};

FrameRecord *newRecord(int n)
{
    auto *block = static_cast<uint8_t *>(std::malloc(size_t(n)));
    return new FrameRecord(block, n);
}
} // namespace

class tst_RingQueue : public QObject
{
    Q_OBJECT

private slots:
    void init() { Counted::alive = 0; }

    void capacityFiveHoldsFourAndWraps()
    {
        RingQueue<Counted> q(5);
        for (int i = 0; i < 4; ++i)
            QVERIFY(q.push(new Counted(i)));
        Counted extra(99);
        QVERIFY(!q.push(&extra));
        QCOMPARE(q.freeSpace(), 0);
        QVERIFY(!q.hasRoom());
        std::unique_ptr<Counted> first(q.pop());
        QCOMPARE(first->value, 0);
        QCOMPARE(q.writePosition(), 4);
        QVERIFY(q.push(new Counted(4)));
        QCOMPARE(q.writePosition(), 0);
        QCOMPARE(q.freeSpace(), 0);
        for (int expected = 1; expected <= 4; ++expected) {
            std::unique_ptr<Counted> c(q.pop());
            QVERIFY(c);
            QCOMPARE(c->value, expected);
        }
        bool ok = true;
        QVERIFY(!q.pop(&ok));
        QVERIFY(!ok);
    }

    void freeSpaceWhetherOrNotWrapped()
    {
        RingQueue<Counted> big(200);
        QCOMPARE(big.freeSpace(), 199);
        RingQueue<Counted> q(5);
        for (int round = 0; round < 7; ++round) {
            while (q.hasRoom())
                QVERIFY(q.push(new Counted(round)));
            Counted refused(-1);
            QVERIFY(!q.push(&refused));
            QCOMPARE(q.freeSpace(), 0);
            QCOMPARE(q.count(), 4);
            delete q.pop();
            delete q.pop();
            QCOMPARE(q.freeSpace(), 2);
        }
    }

    void popUnallocated()
    {
        RingQueue<Counted> q;
        bool ok = true;
        QVERIFY(!q.pop(&ok));
        QVERIFY(!ok);
        QVERIFY(!q.hasRoom());
        QCOMPARE(q.freeSpace(), 0);
        Counted c;
        QVERIFY(!q.push(&c));
    }

    void allocateTwiceKeepsSlots()
    {
        RingQueue<Counted> q(5);
        QVERIFY(q.push(new Counted(1)));
        q.allocate(50);
        QCOMPARE(q.capacity(), 5);
        QCOMPARE(q.count(), 1);
    }

    void clearDeletesEachOnce()
    {
        {
            RingQueue<Counted> q(5);
            for (int i = 0; i < 3; ++i)
                QVERIFY(q.push(new Counted(i)));
            delete q.pop();
            QVERIFY(q.push(new Counted(3)));
            QVERIFY(q.push(new Counted(4)));  // wraps
            QCOMPARE(Counted::alive.load(), 4);
            q.clear();
            QCOMPARE(Counted::alive.load(), 0);
            QCOMPARE(q.readPosition(), 0);
            QCOMPARE(q.writePosition(), 0);
            QVERIFY(q.push(new Counted(5)));
        } // release on destruction
        QCOMPARE(Counted::alive.load(), 0);
    }

    void deleterIsUsed()
    {
        int disposed = 0;
        RingQueue<Counted> q(10);
        q.setDeleter([&disposed](Counted *c) {
            ++disposed;
            delete c;
        });
        QVERIFY(q.push(new Counted(1)));
        QVERIFY(q.push(new Counted(2)));
        q.release();
        QCOMPARE(disposed, 2);
        QCOMPARE(q.capacity(), 0);
        QCOMPARE(Counted::alive.load(), 0);
    }

    void frameRecordsFreeTheirBlocks()
    {
        // LeakSanitizer fails the run if a block survives.
        RingQueue<FrameRecord> q(5);
        QVERIFY(q.push(newRecord(10)));
        QVERIFY(q.push(newRecord(20)));
        q.clear();
        QVERIFY(q.isEmpty());
    }

    void pairRing()
    {
        PairRing r(5);
        QCOMPARE(r.freeSpace(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(r.push(i, -i));
        QVERIFY(!r.push(9, 9));
        std::pair<qint32, qint32> p;
        QVERIFY(r.pop(p));
        QCOMPARE(p, std::make_pair(0, 0));
        QVERIFY(r.push(4, -4));
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(r.pop(p));
            QCOMPARE(p, std::make_pair(i, -i));
        }
        QVERIFY(!r.pop(p));
        QVERIFY(r.push(0, 0));
        r.clear();
        QVERIFY(!r.pop(p));
        QCOMPARE(PairRing().capacity(), 200);
    }

    // One producer and one consumer thread hand over many items through a small ring: every
    // item arrives once and in order. Built a second time under ThreadSanitizer to check the
    // acquire/release ordering of the indices.
    void producerConsumerStress()
    {
        constexpr int total = 200000;
        RingQueue<Counted> q(5);
        std::atomic<bool> failed{false};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::thread producer([&] {
            for (int i = 0; i < total && !failed; ++i) {
                auto *c = new Counted(i);
                while (!q.push(c)) {
                    if (std::chrono::steady_clock::now() > deadline) {
                        failed = true;
                        delete c;
                        return;
                    }
                    std::this_thread::yield();
                }
            }
        });
        int expected = 0;
        while (expected < total && !failed) {
            Counted *c = q.pop();
            if (!c) {
                if (std::chrono::steady_clock::now() > deadline)
                    failed = true;
                std::this_thread::yield();
                continue;
            }
            if (c->value != expected)
                failed = true;
            ++expected;
            delete c;
        }
        producer.join();
        QVERIFY(!failed);
        QCOMPARE(expected, total);
        QVERIFY(q.isEmpty());
    }

    void pairRingStress()
    {
        constexpr int total = 100000;
        PairRing r(200);
        std::atomic<bool> stop{false};
        std::thread producer([&] {
            for (int i = 0; i < total && !stop; ++i) {
                while (!r.push(i, ~i) && !stop)
                    std::this_thread::yield();
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int expected = 0;
        bool inOrder = true;
        while (expected < total && std::chrono::steady_clock::now() < deadline) {
            std::pair<qint32, qint32> p;
            if (!r.pop(p)) {
                std::this_thread::yield();
                continue;
            }
            inOrder = inOrder && p.first == expected && p.second == ~expected;
            ++expected;
        }
        stop = true;
        producer.join();
        QVERIFY(inOrder);
        QCOMPARE(expected, total);
    }
};

QTEST_APPLESS_MAIN(tst_RingQueue)
#include "tst_RingQueue.moc"
