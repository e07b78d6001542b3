#include "SeatBoxesFixture.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {
constexpr int Positions = 100;
constexpr int NamesPosted = 2000;

CoopNameCommand *nthName(int i)
{
    const int seat = i % Positions;
    return nameCommand(quint8(1 + seat / 10), quint8(1 + seat % 10), QStringLiteral("n%1").arg(i), 5);
}

// The last name each position received, by the order the seat received them.
std::map<QString, QString> lastNames(const QStringList &sent)
{
    std::map<QString, QString> last;
    for (const QString &s : sent)
        last[s.section(' ', 1, 1)] = s.section(' ', 2, 2);
    return last;
}

bool everyPositionHasItsNewestName(const std::map<QString, QString> &last)
{
    if (last.size() != size_t(Positions))
        return false;
    for (int i = NamesPosted - Positions; i < NamesPosted; ++i) {
        const int seat = i % Positions;
        const QString key = QStringLiteral("%1.%2").arg(1 + seat / 10).arg(1 + seat % 10);
        auto found = last.find(key);
        if (found == last.end() || found->second != QStringLiteral("n%1").arg(i))
            return false;
    }
    return true;
}
} // namespace

// The posting side of the boxes against their sender thread.
class tst_OutboxThreads : public QObject
{
    Q_OBJECT

private slots:
    // A seat that is away, or linked with a sender that does not drain, never holds up the
    // roster; what it gets afterwards ends on the newest name of every position.
    void twoThousandNamesNeverBlockThePoster_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("seat away") << false;
        QTest::newRow("seat linked, sender stalled") << true;
    }

    void twoThousandNamesNeverBlockThePoster()
    {
        QFETCH(bool, linked);
        SeatBoxes seat;
        if (linked)
            seat.login(0);
        auto poster = std::async(std::launch::async, [&] {
            for (int i = 0; i < NamesPosted; ++i)
                seat.names.post(nthName(i));
        });
        QVERIFY(poster.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
        if (!linked)
            seat.login(0);
        QVERIFY(everyPositionHasItsNewestName(lastNames(seat.drain(10000))));
    }

    void namesWithARunningSender()
    {
        SeatBoxes seat;
        seat.login(0);
        std::atomic<bool> running{true};
        QStringList sent;
        std::thread sender([&] {
            auto take = [&] {
                for (BasicCommand *c = seat.names.take(); c; c = seat.names.take())
                    sent << SeatBoxes::describe(c);
            };
            while (running.load()) {
                take();
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            take();
        });
        for (int i = 0; i < NamesPosted; ++i)
            seat.names.post(nthName(i));
        running = false;
        sender.join();
        QVERIFY(everyPositionHasItsNewestName(lastNames(sent)));
    }

    // The receive step caches the seat's answer while the activity runs, and hands over a late
    // reply right after the sender took the activity's finish: the late reply is refused, so the
    // next login replays only the activity that runs then. Each step waits for the sender to
    // have taken what it needs, so every round hits that gap.
    void answersCachedWhileTheActivityDrains()
    {
        SeatBoxes seat;
        seat.login();
        std::atomic<bool> running{true};
        std::mutex sentMutex;
        std::condition_variable sentChanged;
        QStringList sent;
        auto waitSent = [&](const QString &what) {
            std::unique_lock<std::mutex> lock(sentMutex);
            return sentChanged.wait_for(lock, std::chrono::seconds(30), [&] { return sent.contains(what); });
        };
        std::thread sender([&] {
            while (running.load()) {
                BasicCommand *c = seat.vorelind.take();
                if (c) {
                    std::lock_guard<std::mutex> lock(sentMutex);
                    sent << SeatBoxes::describe(c);
                    sentChanged.notify_all();
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
        });
        int lateAccepted = 0;
        bool answersKept = true;
        for (quint32 round = 1; round <= 50; ++round) {
            seat.vorelind.post(plain(WireConst::VoteOpen, round));
            seat.vorelind.post(plain(WireConst::VoteBegin, round));
            if (!waitSent(QStringLiteral("93#%1").arg(round)))
                break;
            BasicCommand *answer = plain(WireConst::VoteAnswer, round);
            if (!seat.vorelind.cache(answer)) {
                answersKept = false;
                delete answer;
            }
            seat.vorelind.post(intCommand(WireConst::VorelindFinish, round, WireConst::KindVote));
            if (!waitSent(QStringLiteral("70#%1=2").arg(round)))
                break;
            BasicIntCommand *lateReply = intCommand(WireConst::VoteReply, round, 1);
            if (seat.vorelind.cache(lateReply))
                ++lateAccepted;
            else
                delete lateReply;
        }
        seat.vorelind.post(plain(WireConst::VoteOpen, 51));
        const bool newActivitySent = waitSent(QStringLiteral("91#51"));
        running = false;
        sender.join();
        QVERIFY(newActivitySent);
        QVERIFY(answersKept);
        QCOMPARE(lateAccepted, 0);
        QCOMPARE(sent.count(QStringLiteral("70#50=2")), 1);

        // After the last activity ended only the new one is replayed.
        seat.logout();
        seat.login();
        QCOMPARE(seat.drain(), QStringList{"91#51"});
    }
};

QTEST_APPLESS_MAIN(tst_OutboxThreads)
#include "tst_OutboxThreads.moc"
