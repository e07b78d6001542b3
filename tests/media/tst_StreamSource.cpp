#include "media/receive/StreamSource.h"

#include <QtTest>

namespace {

constexpr quint32 Sender = 0x0A000007;
constexpr quint32 Other = 0x0A000063;

struct Step
{
    quint32 address;
    quint16 sequence;
    qint64 at;      // the receiver's clock, ms
    char verdict;   // T taken, H held, D dropped
};
using Script = QVector<Step>;

// `count` packets of one address, `every` ms apart from `at` on, their sequence numbers `stride`
// apart from `first` on; `verdicts` holds one letter per packet, or one for them all.
void packets(Script &script, quint32 address, int first, int count, int stride, qint64 at, int every,
             const QByteArray &verdicts)
{
    for (int i = 0; i < count; ++i)
        script.append({address, quint16(first + i * stride), at + qint64(i) * every,
                       verdicts.size() == 1 ? verdicts[0] : verdicts[i]});
}

char letterOf(StreamSource::Verdict v)
{
    switch (v) {
    case StreamSource::Verdict::Take:
        return 'T';
    case StreamSource::Verdict::Hold:
        return 'H';
    case StreamSource::Verdict::Drop:
        return 'D';
    }
    return '?';
}

} // namespace

Q_DECLARE_METATYPE(Script)

// Which address a receiver takes a stream from when it is not told the sender's: the first that
// sends a run of the stream's packets in sequence, and, once that one went quiet, the next.
class tst_StreamSource : public QObject
{
    Q_OBJECT

private slots:
    void learnsTheSender_data();
    void learnsTheSender();
};

void tst_StreamSource::learnsTheSender_data()
{
    QTest::addColumn<bool>("fixed"); // the receiver is told the sender's address
    QTest::addColumn<Script>("script");
    const int run = StreamSource::LearnRun;
    {
        Script s;
        packets(s, Sender, 100, run, 1, 0, 40, QByteArray(run - 1, 'H') + 'T');
        packets(s, Other, 108, 3, 1, 320, 1, "D");
        packets(s, Sender, 108, 2, 1, 330, 40, "T");
        QTest::newRow("eight in sequence: learned, then another address dropped") << false << s;
    }
    {
        Script s;
        packets(s, Sender, 100, run - 1, 1, 0, 40, "H");
        QTest::newRow("seven in sequence: still held") << false << s;
    }
    {
        Script s;
        packets(s, Sender, 100, 2 * run, 100, 0, 40, "H");
        QTest::newRow("numbers stepping by 100 are not a run") << false << s;
    }
    {
        // The other candidates' runs give way to each address of the spray, never the sender's.
        Script s;
        packets(s, Sender, 100, run / 2, 1, 0, 40, "H");
        for (int i = 0; i < 12; ++i)
            s.append({Other + quint32(i), quint16(5000 + 7 * i), 160 + i, 'H'});
        packets(s, Sender, 100 + run / 2, run / 2, 1, 200, 40, QByteArray(run / 2 - 1, 'H') + 'T');
        QTest::newRow("a spray of addresses between the sender's packets") << false << s;
    }
    {
        // Another host sent 20 packets before the sender began: it keeps the stream only while it
        // sends. After a second of quiet the sender's run takes it (and its held packets).
        Script s;
        packets(s, Other, 7000, 20, 1, 0, 40, QByteArray(run - 1, 'H') + QByteArray(20 - run + 1, 'T'));
        const qint64 quietFrom = 19 * 40 + StreamSource::RelearnQuietMs;
        packets(s, Sender, 100, 24, 1, 20 * 40, 40, "D"); // up to 1720 ms, before the quiet ends
        packets(s, Sender, 124, run, 1, quietFrom, 40, QByteArray(run - 1, 'H') + 'T');
        packets(s, Sender, 124 + run, 2, 1, quietFrom + run * 40, 40, "T");
        packets(s, Other, 7020, 3, 1, quietFrom + run * 40 + 1, 1, "D");
        QTest::newRow("the sender began second: learned once the first went quiet") << false << s;
    }
    {
        Script s;
        packets(s, Sender, 100, run, 1, 0, 40, QByteArray(run - 1, 'H') + 'T');
        for (int i = 0; i < 40; ++i) {
            s.append({Sender, quint16(100 + run + i), run * 40 + i * 600, 'T'});
            s.append({Other, quint16(9000 + i), run * 40 + i * 600 + 300, 'D'});
        }
        QTest::newRow("another address's run while the learned one still sends") << false << s;
    }
    {
        Script s;
        packets(s, Other, 7000, 20, 1, 0, 40, "D");
        packets(s, Other, 7020, 20, 1, 5000, 40, "D");
        packets(s, Sender, 100, 2, 1, 6000, 40, "T");
        QTest::newRow("told the sender's address: no other ever taken") << true << s;
    }
}

void tst_StreamSource::learnsTheSender()
{
    QFETCH(bool, fixed);
    QFETCH(Script, script);
    StreamSource source = fixed ? StreamSource::fixed(Sender) : StreamSource::learned();
    QByteArray expected;
    QByteArray got;
    for (const Step &step : script) {
        expected += step.verdict;
        got += letterOf(source.admit(step.address, step.sequence, step.at));
    }
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(tst_StreamSource)
#include "tst_StreamSource.moc"
