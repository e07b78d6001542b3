#include "files/distribute/P2PFileExHandle.h"

#include "net/boxes/CallbackDirect.h"
#include "net/boxes/ContextChannel.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/WireConst.h"

#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>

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
};

// Seats of one round and the coordinator they are registered with. Seat tokens are "row.column",
// optionally followed by "@B" (another central address than A) or "!" (not linked yet).
class Round
{
public:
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
        seat->context.beginDistribute(int(Activity), {{File, Pieces}});
        seat->direct.open(1);
        if (match.captured(5).isEmpty())
            seat->context.open(1);
        const QString name = QStringLiteral("%1.%2").arg(seat->row).arg(seat->column);
        QVERIFY(handle.addSeat(P2PFileExHandle::seatKey(seat->row, seat->column), &seat->context, &seat->direct));
        seats[name] = std::move(seat);
    }

    Seat *seat(const QString &name)
    {
        auto found = seats.find(name);
        return found == seats.end() ? nullptr : found->second.get();
    }

    // "2.1-11" stands for 2.1, 2.2, ... 2.11.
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

    // Steps separated by ';': "ask SEATS", "has SEATS", "leave SEATS", "link SEATS",
    // "count SEAT N" (pieces it holds), "plan" (one pass), "forget" (drop the answers so far).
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
            if (op == QLatin1String("count")) {
                DistributeReportCommand report;
                report.head.number = Activity;
                report.fileId = File;
                report.firstPiece = 1;
                report.pieceCount = quint16(words.at(1).toInt());
                QVERIFY(seat(words.at(0))->context.recordReport(report));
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
                        done.progress = Pieces;
                        s->context.recordProgress(done);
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

    // The peers named so far, grouped by peer: "central<2.1 2.4 | 1.1<2.2". A 56 whose fields do
    // not name the peer as the central knows it shows as "bad".
    QString told() const
    {
        QMap<QString, QStringList> byPeer;
        for (const auto &a : answers)
            byPeer[a.second] << a.first;
        // The queues are read seat by seat, so only the seats each peer was named to count.
        const auto bySeat = [](const QString &x, const QString &y) {
            return qMakePair(x.section(QLatin1Char('.'), 0, 0).toInt(), x.section(QLatin1Char('.'), 1).toInt())
                   < qMakePair(y.section(QLatin1Char('.'), 0, 0).toInt(), y.section(QLatin1Char('.'), 1).toInt());
        };
        for (QStringList &seats : byPeer)
            std::stable_sort(seats.begin(), seats.end(), bySeat);
        QStringList parts;
        if (byPeer.contains(QStringLiteral("central")))
            parts << QStringLiteral("central<") + byPeer.take(QStringLiteral("central")).join(QLatin1Char(' '));
        for (auto it = byPeer.begin(); it != byPeer.end(); ++it)
            parts << it.key() + QLatin1Char('<') + it.value().join(QLatin1Char(' '));
        return parts.join(QStringLiteral(" | "));
    }

    QString waiting() const
    {
        QStringList names;
        for (const auto &s : seats) {
            if (handle.isWaiting(File, P2PFileExHandle::seatKey(s.second->row, s.second->column)))
                names << s.first;
        }
        return names.join(QLatin1Char(' '));
    }

    QList<QPair<QString, QString>> answers;  // (seat told, peer named)

private:
    void collect()
    {
        for (const auto &s : seats) {
            while (BasicCommand *taken = s.second->direct.take()) {
                std::unique_ptr<BasicCommand> c(taken);
                answers << qMakePair(s.first, peerName(*s.second, *c));
            }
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
    void twoRequestsTwoIdentical56();
    void relayFailureGetsNewPeer();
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

    QTest::newRow("first request with no complete seat goes to the central")
        << "2.1" << "ask 2.1; plan" << "central<2.1" << "";
    QTest::newRow("nothing handled: nothing planned")
        << "2.1" << "plan" << "" << "";
    QTest::newRow("most pieces first: the central takes the first candidate")
        << "1.1 2.1 2.2" << "has 1.1; count 2.2 60; count 2.1 10; ask 2.1 2.2; plan"
        << "central<2.2 | 1.1<2.1" << "";
    QTest::newRow("provider serving 2, central 3: central left out, provider fills to 10")
        << "1.1 3.1@B 3.2@B 3.3@B 2.1-10"
        << "ask 3.1 3.2 3.3; plan; has 1.1; ask 2.1 2.2; plan; forget; ask 2.3-10; plan"
        << "1.1<2.3 2.4 2.5 2.6 2.7 2.8 2.9 2.10" << "";
    QTest::newRow("other address than the provider: the central in the list takes it")
        << "1.1 2.1@B 2.2@B 2.3" << "has 1.1; ask 2.1 2.2 2.3; plan"
        << "central<2.1 2.2 | 1.1<2.3" << "";
    QTest::newRow("other address, central left out: stays waiting")
        << "1.1 3.1 2.1@B" << "ask 3.1; plan; has 1.1; forget; ask 2.1; plan" << "" << "2.1";
    QTest::newRow("eleven candidates: 5 to the central, 6 to the only provider")
        << "1.1 2.1-11" << "has 1.1; ask 2.1-11; plan"
        << "central<2.1 2.4 2.5 2.8 2.9 | 1.1<2.2 2.3 2.6 2.7 2.10 2.11" << "";
    QTest::newRow("providers full: a relay on the candidate's network serves it")
        << "1.1 3.1@B 2.1-11"
        << "ask 3.1; plan; has 1.1; forget; ask 2.1-11; plan"
        << "1.1<2.1 2.2 2.3 2.4 2.5 2.6 2.7 2.8 2.9 2.10 | 2.1<2.11" << "";
    QTest::newRow("provider offline: its seats and their seats are planned again")
        << "1.1 3.1@B 3.2@B 3.3@B 2.1-11"
        << "ask 3.1 3.2 3.3; plan; has 1.1; ask 2.1-11; plan; forget; leave 1.1; plan"
        << "central<2.1 2.2 2.3 2.4 2.5 2.6 2.7 | 2.1<2.8 | 2.2<2.9 | 2.3<2.10 | 2.4<2.11" << "";
    QTest::newRow("unlinked seat waits until linked and a pass handles something")
        << "2.1! 2.2" << "ask 2.1; plan; link 2.1; plan; ask 2.2; plan"
        << "central<2.1 2.2" << "";
    QTest::newRow("completion makes a provider; its later request is ignored")
        << "2.1 2.2 2.3" << "ask 2.1; plan; has 2.1; ask 2.1; ask 2.2; plan; ask 2.3; plan"
        << "central<2.1 2.2 | 2.1<2.3" << "";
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
    QVERIFY(round.handle.setHost(Activity, CentralPort));
    for (const QString &token : seats.split(QLatin1Char(' '))) {
        for (const QString &name : Round::expand(token.section(QLatin1Char('@'), 0, 0).remove(QLatin1Char('!')))) {
            QString suffix = token.mid(token.section(QLatin1Char('@'), 0, 0).remove(QLatin1Char('!')).size());
            round.addSeat(name + suffix);
            if (QTest::currentTestFailed())
                return;
        }
    }
    round.play(script);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(round.told(), told);
    QCOMPARE(round.waiting(), waiting);
}

void tst_P2PFileExHandle::twoRequestsTwoIdentical56()
{
    Round round;
    round.handle.setHost(Activity, CentralPort);
    round.addSeat(QStringLiteral("1.1"));
    round.addSeat(QStringLiteral("2.1"));
    round.play(QStringLiteral("has 1.1; ask 2.1; plan"));
    Seat *asking = round.seat(QStringLiteral("2.1"));
    QCOMPARE(round.told(), QStringLiteral("central<2.1"));
    // Served by a provider: every further request names that provider again, byte for byte.
    asking->context.recordFiles(Activity, {File});
    asking->context.recordFiles(Activity, {File});
    QVERIFY(round.handle.pass());
    std::unique_ptr<BasicCommand> first(asking->direct.take());
    std::unique_ptr<BasicCommand> second(asking->direct.take());
    QVERIFY(first && second);
    QVERIFY(!asking->direct.take());
    const QByteArray a(reinterpret_cast<const char *>(first->data), first->length);
    const QByteArray b(reinterpret_cast<const char *>(second->data), second->length);
    QCOMPARE(a, b);
    // Code 56, the round's number, the file, the central's port and its address on this link.
    QCOMPARE(a.toHex(), (QByteArray("00000038") + QByteArray::number(Activity, 16).rightJustified(8, '0')
                         + QByteArray::number(File, 16) + QByteArray::number(CentralPort, 16).rightJustified(4, '0')
                         + QByteArray("000c") + QByteArray("192.168.10.1").toHex()));
}

void tst_P2PFileExHandle::relayFailureGetsNewPeer()
{
    // 3.2 on network B fetches from the relay 3.1 (the central is left out, the provider is on
    // A). When it asks again it is planned anew: here a provider on B has appeared meanwhile.
    Round round;
    round.handle.setHost(Activity, CentralPort);
    for (const char *token : {"1.1", "1.2@B", "3.1@B", "3.2@B"})
        round.addSeat(QString::fromLatin1(token));
    round.play(QStringLiteral("ask 3.1; plan; has 1.1; ask 3.2; plan"));
    QCOMPARE(round.told(), QStringLiteral("central<3.1 | 3.1<3.2"));
    const quint16 relay = P2PFileExHandle::seatKey(3, 1);
    const quint16 asking = P2PFileExHandle::seatKey(3, 2);
    QCOMPARE(round.handle.entry(File, asking)->peer->seat, relay);

    round.play(QStringLiteral("forget; has 1.2; plan; ask 3.2; plan"));
    QCOMPARE(round.told(), QStringLiteral("1.2<3.2"));
    QCOMPARE(round.handle.entry(File, asking)->peer->seat, P2PFileExHandle::seatKey(1, 2));
    QVERIFY(round.handle.entry(File, relay)->served.empty());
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
    QVERIFY(handle.entry(identity, askerSeat));
    std::unique_ptr<BasicCommand> told(askerDirect.take());
    auto *peer = dynamic_cast<DistributePeerCommand *>(told.get());
    QVERIFY(peer);
    QCOMPARE(peer->identity, identity);
}

void tst_P2PFileExHandle::runsOnItsThread()
{
    Round round;
    round.handle.setHost(Activity, CentralPort);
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
    QVERIFY(round.handle.entry(File, P2PFileExHandle::seatKey(2, 1)));
    QVERIFY(round.handle.clear());
    QVERIFY(!round.handle.entry(File, P2PFileExHandle::seatKey(2, 1)));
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
