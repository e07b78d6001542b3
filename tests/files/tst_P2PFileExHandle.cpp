#include "files/distribute/P2PFileExHandle.h"

#include "net/boxes/CallbackDirect.h"
#include "net/boxes/ContextChannel.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/WireConst.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr quint32 Activity = 4711;
constexpr quint32 File = 3000000000u;  // past 2^31: requests and completions must not be confused
constexpr int Pieces = 100;
constexpr quint16 CentralPort = 7000;

// One seat as the control link leaves it: its link context and its direct queue.
struct Seat
{
    int row = 0;
    int column = 0;
    QString network;  // the central's address the seat reached it over
    ContextChannel context;
    CallbackDirect direct;
    std::vector<bool> held;  // what its reports said, by piece (index 0 unused)
};

// Pieces from a short text: "none", "all", "except:a-b,c" (every piece but those).
std::vector<bool> piecesOf(const QString &pattern, int pieces)
{
    std::vector<bool> held(size_t(pieces) + 1, pattern != QLatin1String("none"));
    held[0] = false;
    if (pattern.startsWith(QLatin1String("except:"))) {
        for (const QString &part : pattern.mid(7).split(QLatin1Char(','))) {
            const QStringList ends = part.split(QLatin1Char('-'));
            for (int n = ends.first().toInt(); n <= ends.last().toInt(); ++n)
                held[size_t(n)] = false;
        }
    }
    return held;
}

// Seats of one round and the coordinator they are registered with. Seat tokens are "row.column",
// optionally followed by "@B" (another central address than A) or "!" (not linked yet).
class Round
{
public:
    explicit Round(int pieces = Pieces) : pieces(pieces) { handle.setHost(Activity, CentralPort); }

    const int pieces;
    P2PFileExHandle handle;
    std::map<QString, std::unique_ptr<Seat>> seats;

    void addSeat(const QString &token)
    {
        static const QRegularExpression form(QStringLiteral("^(\\d+)\\.(\\d+)(@([A-Z]))?(!)?$"));
        const auto match = form.match(token);
        QVERIFY2(match.hasMatch(), qPrintable(token));
        auto seat = std::make_unique<Seat>();
        seat->row = match.captured(1).toInt();
        seat->column = match.captured(2).toInt();
        const QString net = match.captured(4).isEmpty() ? QStringLiteral("A") : match.captured(4);
        seat->network = net == QLatin1String("A") ? QStringLiteral("192.168.10.1") : QStringLiteral("172.16.20.1");
        seat->context.localAddress = seat->network;
        seat->context.peerAddress = QStringLiteral("10.%1.%2.%3").arg(net == QLatin1String("A") ? 1 : 2).arg(seat->row).arg(seat->column);
        seat->context.peerFilePort = quint16(30000 + seat->row * 100 + seat->column);
        seat->context.beginDistribute(int(Activity), {{File, pieces}});
        seat->held.assign(size_t(pieces) + 1, false);
        seat->direct.open(1);
        if (match.captured(5).isEmpty())
            seat->context.open(1);
        const QString name = QStringLiteral("%1.%2").arg(seat->row).arg(seat->column);
        QVERIFY(handle.addSeat(key(*seat), &seat->context, &seat->direct));
        seats[name] = std::move(seat);
    }

    // "2.1-11" stands for 2.1, 2.2, ... 2.11; "2.1@B!" is one seat.
    void addSeats(const QString &tokens)
    {
        for (const QString &token : tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString bare = token.section(QLatin1Char('@'), 0, 0).remove(QLatin1Char('!'));
            for (const QString &name : expand(bare)) {
                addSeat(name + token.mid(bare.size()));
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    static quint16 key(const Seat &s) { return P2PFileExHandle::seatKey(s.row, s.column); }

    Seat *seat(const QString &name)
    {
        auto found = seats.find(name);
        return found == seats.end() ? nullptr : found->second.get();
    }

    static QStringList expand(const QString &token)
    {
        const int dash = token.indexOf(QLatin1Char('-'));
        if (dash < 0)
            return {token};
        const int dot = token.indexOf(QLatin1Char('.'));
        const QString row = token.left(dot);
        QStringList names;
        for (int c = token.mid(dot + 1, dash - dot - 1).toInt(); c <= token.mid(dash + 1).toInt(); ++c)
            names << QStringLiteral("%1.%2").arg(row).arg(c);
        return names;
    }

    // The seat's answers to an ask for the whole file (code 54 in runs of 1000 pieces).
    void report(Seat &s, const std::vector<bool> &held)
    {
        s.held = held;
        for (int first = 1; first <= pieces; first += 1000) {
            const int count = std::min(1000, pieces - first + 1);
            QByteArray bits((count + 7) / 8, '\0');
            for (int i = 0; i < count; ++i) {
                if (held[size_t(first + i)])
                    bits[i / 8] = char(quint8(bits.at(i / 8)) | (0x80 >> (i % 8)));
            }
            DistributeReportCommand r;
            r.head.number = Activity;
            r.fileId = File;
            r.firstPiece = quint32(first);
            r.pieceCount = quint16(count);
            QVERIFY(r.bitmap.setBytes(bits));
            QVERIFY(s.context.recordReport(r));
        }
    }

    // Steps separated by ';': "ask SEATS", "has SEATS" (whole file), "leave SEATS", "link SEATS",
    // "holds SEAT PIECES" (its reports), "plan" (one pass), "forget" (drop the answers so far).
    void play(const QString &script)
    {
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QStringList words = step.simplified().split(QLatin1Char(' '));
            const QString op = words.takeFirst();
            if (op == QLatin1String("plan")) {
                handle.pass();
                collect();
                continue;
            }
            if (op == QLatin1String("forget")) {
                answers.clear();
                continue;
            }
            if (op == QLatin1String("holds")) {
                report(*seat(words.at(0)), piecesOf(words.at(1), pieces));
                continue;
            }
            for (const QString &token : words) {
                for (const QString &name : expand(token)) {
                    Seat *s = seat(name);
                    QVERIFY2(s, qPrintable(name));
                    if (op == QLatin1String("ask")) {
                        s->context.recordFiles(Activity, {File});
                    } else if (op == QLatin1String("has")) {
                        DistributeProgressCommand done;
                        done.head.number = Activity;
                        done.fileId = File;
                        done.progress = quint32(pieces);
                        s->context.recordProgress(done);
                        s->held.assign(size_t(pieces) + 1, true);
                    } else if (op == QLatin1String("leave")) {
                        s->context.close();
                    } else if (op == QLatin1String("link")) {
                        s->context.open(2);
                    } else {
                        QFAIL(qPrintable(op));
                    }
                }
            }
        }
    }

    // The peers named so far, seat by seat in the order they were named: "2.1>1.1 central | ...".
    // A 56 whose fields do not name the peer as the central knows it shows as "bad".
    QString told() const
    {
        QStringList parts;
        for (const auto &a : answers)
            parts << a.first + QLatin1Char('>') + a.second.join(QLatin1Char(' '));
        return parts.join(QStringLiteral(" | "));
    }

    QString waiting() const
    {
        QStringList names;
        for (const auto &s : seats) {
            if (handle.isWaiting(File, key(*s.second)))
                names << s.first;
        }
        return names.join(QLatin1Char(' '));
    }

    // Per seat told, the peers named to it (in seat-position order of the queues read).
    QList<QPair<QString, QStringList>> answers;

private:
    void collect()
    {
        std::vector<std::pair<quint16, QString>> order;
        for (const auto &s : seats)
            order.emplace_back(key(*s.second), s.first);
        std::sort(order.begin(), order.end());
        for (const auto &o : order) {
            Seat &s = *seats.at(o.second);
            QStringList named;
            while (BasicCommand *taken = s.direct.take()) {
                std::unique_ptr<BasicCommand> c(taken);
                named << peerName(s, *c);
            }
            if (!named.isEmpty())
                answers << qMakePair(o.second, named);
        }
    }

    QString peerName(const Seat &to, const BasicCommand &c) const
    {
        auto *peer = dynamic_cast<const DistributePeerCommand *>(&c);
        if (!peer || c.head.type != WireConst::DistributePeer || c.head.number != Activity || peer->identity != File)
            return QStringLiteral("bad");
        if (peer->port == CentralPort)
            return peer->address.toString() == to.network ? QStringLiteral("central") : QStringLiteral("bad");
        for (const auto &s : seats) {
            if (s.second->context.peerFilePort == peer->port)
                return s.second->context.peerAddress == peer->address.toString() ? s.first : QStringLiteral("bad");
        }
        return QStringLiteral("bad");
    }
};

} // namespace

class tst_P2PFileExHandle : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void scattered_data();
    void scattered();
    void identitiesPastTwoToThe31_data();
    void identitiesPastTwoToThe31();
    void runsOnItsThread();
    void refusesChangesWhileRunning();
};

void tst_P2PFileExHandle::plans_data()
{
    QTest::addColumn<QString>("seats");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("waiting");

    QTest::newRow("no seat holds anything: the central alone")
        << "2.1 2.2" << "ask 2.1; plan" << "2.1>central" << "";
    QTest::newRow("nothing handled: nothing planned")
        << "2.1" << "plan" << "" << "";
    QTest::newRow("a seat with the whole file, then the central")
        << "1.1 2.1" << "has 1.1; ask 2.1; plan" << "2.1>1.1 central" << "";
    QTest::newRow("the seat holding what it lacks, not the one holding most")
        << "2.1 2.2 2.3" << "holds 2.1 except:1-10; holds 2.2 except:50-100; holds 2.3 except:1-5; ask 2.1; plan"
        << "2.1>2.2 central" << "";
    QTest::newRow("two seats lacking the same pieces are never each other's peer")
        << "2.1 2.2 2.3"
        << "holds 2.1 except:1-10; holds 2.2 except:1-10; holds 2.3 except:90-100; ask 2.1 2.2; plan"
        << "2.1>2.3 central | 2.2>2.3 central" << "";
    QTest::newRow("each next seat for what the ones before leave missing")
        << "2.1 2.2 2.3 2.4"
        << "holds 2.1 except:1-20; holds 2.2 except:11-100; holds 2.3 except:1-15; holds 2.4 except:1-20;"
           "ask 2.1; plan"
        << "2.1>2.2 2.3 central" << "";
    QTest::newRow("of seats giving as much, the least busy")
        << "1.1 1.2 2.1 2.2 2.3" << "has 1.1 1.2; ask 2.1 2.2 2.3; plan"
        << "2.1>1.1 central | 2.2>1.2 central | 2.3>1.1 central" << "";
    QTest::newRow("another central address: never listed")
        << "1.1@B 2.1" << "has 1.1; ask 2.1; plan" << "2.1>central" << "";
    QTest::newRow("a seat peer in ten plans is listed in no more")
        << "1.1 2.1-11" << "has 1.1; ask 2.1-11; plan"
        << "2.1>1.1 central | 2.2>1.1 central | 2.3>1.1 central | 2.4>1.1 central | 2.5>1.1 central | "
           "2.6>1.1 central | 2.7>1.1 central | 2.8>1.1 central | 2.9>1.1 central | 2.10>1.1 central | "
           "2.11>central"
        << "";
    QTest::newRow("the central alone for ten seats; the eleventh waits for a seat to complete")
        << "2.1-11" << "ask 2.1-11; plan; forget; has 2.1; plan"
        << "2.11>2.1 central" << "";
    QTest::newRow("the central alone for ten seats; one completes: the eleventh gets the central")
        << "2.1@B 2.2-11" << "ask 2.1-11; plan; forget; has 2.1; plan"
        << "2.11>central" << "";
    QTest::newRow("more seats wait than a peer serves: those holding most get it")
        << "1.1 2.1-11"
        << "has 1.1; holds 2.1 except:1-20; holds 2.2 except:1-10; holds 2.3 except:1-10; holds 2.4 except:1-10;"
           "holds 2.5 except:1-10; holds 2.6 except:1-10; holds 2.7 except:1-10; holds 2.8 except:1-10;"
           "holds 2.9 except:1-10; holds 2.10 except:1-10; holds 2.11 except:1-10; ask 2.1-11; plan"
        << "2.1>2.2 central | 2.2>1.1 central | 2.3>1.1 central | 2.4>1.1 central | 2.5>1.1 central | "
           "2.6>1.1 central | 2.7>1.1 central | 2.8>1.1 central | 2.9>1.1 central | 2.10>1.1 central | "
           "2.11>1.1 central"
        << "";
    QTest::newRow("three seat peers at most before the central")
        << "2.1 2.2 2.3 2.4 2.5"
        << "holds 2.1 except:1-40; holds 2.2 except:11-40; holds 2.3 except:1-10,21-40; holds 2.4 except:1-20,31-40;"
           "holds 2.5 except:1-30; ask 2.1; plan"
        << "2.1>2.2 2.3 2.4 central" << "";
    // 1.1 is in 2.2's plan already; 2.1 lacks everything.
    QTest::newRow("of two seats whose gains differ by 1 %, the less busy first")
        << "1.1 1.2 2.1 2.2" << "has 1.1; holds 1.2 except:100; holds 2.2 except:1-50; ask 2.1 2.2; plan"
        << "2.1>1.2 2.2 central | 2.2>1.1 central" << "";
    QTest::newRow("of two seats whose gains differ by 2 %, the less busy first")
        << "1.1 1.2 2.1 2.2" << "has 1.1; holds 1.2 except:99-100; holds 2.2 except:1-50; ask 2.1 2.2; plan"
        << "2.1>1.2 2.2 central | 2.2>1.1 central" << "";
    QTest::newRow("of two seats whose gains differ by 3 %, the one giving most")
        << "1.1 1.2 2.1 2.2" << "has 1.1; holds 1.2 except:98-100; holds 2.2 except:1-50; ask 2.1 2.2; plan"
        << "2.1>1.1 central | 2.2>1.1 central" << "";
    QTest::newRow("a peer leaves: the seats that listed it are planned again without it")
        << "1.1 1.2 2.1 2.2" << "has 1.1 1.2; ask 2.1 2.2; plan; forget; leave 1.1; plan"
        << "2.1>1.2 central" << "";
    QTest::newRow("asking again after the list is spent: the seats tried are left out")
        << "1.1 1.2 2.1" << "has 1.1 1.2; ask 2.1; plan; ask 2.1; plan; ask 2.1; plan"
        << "2.1>1.1 central | 2.1>1.2 central | 2.1>central" << "";
    QTest::newRow("unlinked seat waits until linked and a pass handles something")
        << "2.1! 2.2" << "ask 2.1; plan; link 2.1; plan; ask 2.2; plan"
        << "2.1>central | 2.2>central" << "";
    QTest::newRow("a completed seat asks for nothing and serves the next")
        << "2.1 2.2" << "ask 2.1; plan; has 2.1; ask 2.1; ask 2.2; plan"
        << "2.1>central | 2.2>2.1 central" << "";
    QTest::newRow("a seat that leaves the exchange is not planned")
        << "2.1 2.2" << "has 2.2; ask 2.1; leave 2.1; plan" << "" << "";
}

void tst_P2PFileExHandle::plans()
{
    QFETCH(QString, seats);
    QFETCH(QString, script);
    QFETCH(QString, told);
    QFETCH(QString, waiting);
    Round round;
    round.addSeats(seats);
    if (QTest::currentTestFailed())
        return;
    round.play(script);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(round.told(), told);
    QCOMPARE(round.waiting(), waiting);
}

void tst_P2PFileExHandle::scattered_data()
{
    QTest::addColumn<int>("seats");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("lossPerMille");
    QTest::addColumn<bool>("twins");  // the first two seats lack the same pieces

    QTest::newRow("20 seats lack 1 % each") << 20 << 8000 << 10 << false;
    QTest::newRow("12 seats lack 2 % each, two of them the same") << 12 << 5000 << 20 << true;
    QTest::newRow("40 seats lack 0.5 % each") << 40 << 3000 << 5 << false;
}

void tst_P2PFileExHandle::scattered()
{
    // Every seat lost pieces at random in the multicast passes and asks for peers at once. The
    // plans must cover what each seat lacks from seats alone (the central serves nothing), keep
    // every seat peer in at most ten plans, and survive the busiest peer leaving.
    QFETCH(int, seats);
    QFETCH(int, pieces);
    QFETCH(int, lossPerMille);
    QFETCH(bool, twins);

    Round round(pieces);
    QRandomGenerator random(quint32(seats * 7919 + lossPerMille));
    const int columns = 10;
    for (int i = 0; i < seats; ++i)
        round.addSeat(QStringLiteral("%1.%2").arg(i / columns + 1).arg(i % columns + 1));
    std::vector<Seat *> all;
    for (auto &s : round.seats)
        all.push_back(s.second.get());
    for (size_t i = 0; i < all.size(); ++i) {
        std::vector<bool> held(size_t(pieces) + 1, true);
        held[0] = false;
        if (twins && i == 1) {
            held = all[0]->held;
        } else {
            for (int n = 1; n <= pieces; ++n)
                held[size_t(n)] = int(random.bounded(1000)) >= lossPerMille;
        }
        round.report(*all[i], held);
    }
    for (Seat *s : all)
        s->context.recordFiles(Activity, {File});
    QVERIFY(round.handle.pass());

    std::map<quint16, Seat *> byKey;
    for (Seat *s : all)
        byKey[Round::key(*s)] = s;
    const auto check = [&](const QString &when) {
        std::map<quint16, int> listed;
        for (Seat *s : all) {
            if (s->context.channelId() == 0)
                continue;
            const std::vector<quint16> plan = round.handle.planOf(File, Round::key(*s));
            const QString who = when + QStringLiteral(" seat %1.%2").arg(s->row).arg(s->column);
            QVERIFY2(plan.size() >= 2 && plan.back() == 0, qPrintable(who));
            QVERIFY2(int(plan.size()) - 1 <= P2PFileExHandle::MaxListed, qPrintable(who));
            for (size_t i = 0; i + 1 < plan.size(); ++i) {
                const Seat *peer = byKey.at(plan[i]);
                QVERIFY2(peer != s && peer->context.channelId() > 0, qPrintable(who));
                ++listed[plan[i]];
            }
            // Every piece it lacks is held by a listed seat.
            for (int n = 1; n <= pieces; ++n) {
                if (s->held[size_t(n)])
                    continue;
                bool covered = false;
                for (size_t i = 0; i + 1 < plan.size() && !covered; ++i)
                    covered = byKey.at(plan[i])->held[size_t(n)];
                QVERIFY2(covered, qPrintable(who + QStringLiteral(" piece %1").arg(n)));
            }
        }
        for (const auto &l : listed) {
            QVERIFY2(l.second <= P2PFileExHandle::MaxServed, qPrintable(when));
            QCOMPARE(round.handle.load(File, l.first), l.second);
        }
        QCOMPARE(round.handle.load(File, 0), 0);
    };
    check(QStringLiteral("planned:"));
    if (QTest::currentTestFailed())
        return;
    if (twins) {
        const auto first = round.handle.planOf(File, Round::key(*all[0]));
        const auto second = round.handle.planOf(File, Round::key(*all[1]));
        QVERIFY(std::find(first.begin(), first.end(), Round::key(*all[1])) == first.end());
        QVERIFY(std::find(second.begin(), second.end(), Round::key(*all[0])) == second.end());
    }
    // No seat is everyone's first choice: the first peers are spread.
    std::map<quint16, int> firsts;
    for (Seat *s : all)
        ++firsts[round.handle.planOf(File, Round::key(*s)).front()];
    for (const auto &f : firsts)
        QVERIFY2(f.second <= 3, qPrintable(QString::number(f.second)));

    // The busiest peer leaves: its clients are planned again at once, without it.
    quint16 busiest = 0;
    for (Seat *s : all) {
        if (!busiest || round.handle.load(File, Round::key(*s)) > round.handle.load(File, busiest))
            busiest = Round::key(*s);
    }
    std::vector<Seat *> clients;
    for (Seat *s : all) {
        const auto plan = round.handle.planOf(File, Round::key(*s));
        if (std::find(plan.begin(), plan.end(), busiest) != plan.end())
            clients.push_back(s);
    }
    QVERIFY(!clients.empty());
    for (Seat *s : all) {
        while (BasicCommand *taken = s->direct.take())
            delete taken;
    }
    byKey.at(busiest)->context.close();
    QVERIFY(round.handle.pass());
    for (Seat *s : clients) {
        std::unique_ptr<BasicCommand> told(s->direct.take());
        QVERIFY(told);
    }
    QCOMPARE(round.handle.load(File, busiest), 0);
    check(QStringLiteral("after a peer left:"));
}

void tst_P2PFileExHandle::identitiesPastTwoToThe31_data()
{
    QTest::addColumn<quint32>("identity");
    QTest::newRow("2^31") << 0x80000000u;
    QTest::newRow("2^32 - 1") << 0xFFFFFFFFu;
    QTest::newRow("1") << 1u;
}

void tst_P2PFileExHandle::identitiesPastTwoToThe31()
{
    // Requests and completions keep their meaning over the whole identity range.
    QFETCH(quint32, identity);
    ContextChannel holder;
    ContextChannel asker;
    CallbackDirect holderDirect;
    CallbackDirect askerDirect;
    for (ContextChannel *c : {&holder, &asker}) {
        c->beginDistribute(int(Activity), {{identity, Pieces}});
        c->open(1);
        c->localAddress = QStringLiteral("192.168.10.1");
    }
    holder.peerAddress = QStringLiteral("10.1.1.1");
    holder.peerFilePort = 30101;
    askerDirect.open(1);
    P2PFileExHandle handle;
    handle.setHost(Activity, CentralPort);
    const quint16 holderSeat = P2PFileExHandle::seatKey(1, 1);
    const quint16 askerSeat = P2PFileExHandle::seatKey(2, 1);
    QVERIFY(handle.addSeat(holderSeat, &holder, &holderDirect));
    QVERIFY(handle.addSeat(askerSeat, &asker, &askerDirect));

    DistributeProgressCommand done;
    done.head.number = Activity;
    done.fileId = identity;
    done.progress = Pieces;
    holder.recordProgress(done);
    asker.recordFiles(Activity, {identity});
    QVERIFY(handle.pass());
    QVERIFY(handle.isProvider(identity, holderSeat));
    QCOMPARE(handle.planOf(identity, askerSeat), (std::vector<quint16>{holderSeat, 0}));
    std::unique_ptr<BasicCommand> told(askerDirect.take());
    auto *peer = dynamic_cast<DistributePeerCommand *>(told.get());
    QVERIFY(peer);
    QCOMPARE(peer->identity, identity);
    QCOMPARE(peer->port, quint16(30101));
}

void tst_P2PFileExHandle::runsOnItsThread()
{
    Round round;
    round.addSeat(QStringLiteral("1.1"));
    round.addSeat(QStringLiteral("2.1"));
    QVERIFY(round.handle.start());
    QVERIFY(!round.handle.start());
    round.seat(QStringLiteral("2.1"))->context.recordFiles(Activity, {File});
    std::unique_ptr<BasicCommand> peer;
    CallbackDirect &direct = round.seat(QStringLiteral("2.1"))->direct;
    QTRY_VERIFY([&] {
        if (!peer)
            peer.reset(direct.take());
        return peer != nullptr;
    }());
    auto *command = dynamic_cast<DistributePeerCommand *>(peer.get());
    QVERIFY(command);
    QCOMPARE(command->port, CentralPort);
    QCOMPARE(command->address.toString(), QStringLiteral("192.168.10.1"));
    round.handle.stop();
    QVERIFY(!round.handle.isRunning());
    QVERIFY(!round.handle.planOf(File, P2PFileExHandle::seatKey(2, 1)).empty());
    QVERIFY(round.handle.clear());
    QVERIFY(round.handle.planOf(File, P2PFileExHandle::seatKey(2, 1)).empty());
    QVERIFY(!round.handle.start());  // no seat left
}

void tst_P2PFileExHandle::refusesChangesWhileRunning()
{
    P2PFileExHandle handle;
    ContextChannel context;
    CallbackDirect direct;
    QVERIFY(!handle.start());  // no seat
    QVERIFY(!handle.addSeat(0, &context, &direct));  // the central's key
    QVERIFY(!handle.addSeat(P2PFileExHandle::seatKey(1, 1), nullptr, &direct));
    QVERIFY(handle.addSeat(P2PFileExHandle::seatKey(1, 1), &context, &direct));
    QVERIFY(!handle.addSeat(P2PFileExHandle::seatKey(1, 1), &context, &direct));
    QVERIFY(handle.start());
    ContextChannel other;
    QVERIFY(!handle.addSeat(P2PFileExHandle::seatKey(1, 2), &other, &direct));
    QVERIFY(!handle.setHost(1, 2));
    QVERIFY(!handle.clear());
    handle.stop();
    QVERIFY(handle.setHost(1, 2));
    QVERIFY(handle.clear());
}

QTEST_GUILESS_MAIN(tst_P2PFileExHandle)
#include "tst_P2PFileExHandle.moc"
