#include "media/receive/StreamSource.h"

#include <QtTest>

namespace {

constexpr quint32 Sender = 0x0A000007;
constexpr quint32 Other = 0x0A000063;

struct Step
{
    quint32 address;
    quint16 sequence;
    bool starts;    // may begin a stream: a key frame's data packet, or a sound packet
    qint64 at;      // the receiver's clock, ms
    char verdict;   // T taken, H held, D dropped
};
using Script = QVector<Step>;

// Which of a batch of packets may begin a stream.
enum class Starts { None, First, All };

// `count` packets of one address, `every` ms apart from `at` on, their sequence numbers `stride`
// apart from `first` on; `verdicts` holds one letter per packet, or one for them all.
void packets(Script &script, quint32 address, int first, int count, int stride, qint64 at, int every,
             const QByteArray &verdicts, Starts starts = Starts::None)
{
    for (int i = 0; i < count; ++i)
        script.append({address, quint16(first + i * stride), starts == Starts::All || (starts == Starts::First && i == 0),
                       at + qint64(i) * every, verdicts.size() == 1 ? verdicts[0] : verdicts[i]});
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
// sends a run of the stream's packets in sequence, and, once that one has sent nothing for longer
// than a still screen leaves between its pictures, the next one whose run begins at a key frame.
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
            s.append({Other + quint32(i), quint16(5000 + 7 * i), false, 160 + i, 'H'});
        packets(s, Sender, 100 + run / 2, run / 2, 1, 200, 40, QByteArray(run / 2 - 1, 'H') + 'T');
        QTest::newRow("a spray of addresses between the sender's packets") << false << s;
    }
    const int quiet = StreamSource::RelearnQuietMs;
    const QByteArray takenOnEighth = QByteArray(run - 1, 'H') + 'T';
    {
        // Another host sent 20 packets before the sender began: it keeps the stream only while it
        // sends. Once it has been quiet long enough the sender's next key frame takes the stream
        // (its packets held until the run is whole); its packets before that key frame do not.
        Script s;
        packets(s, Other, 7000, 20, 1, 0, 40, QByteArray(run - 1, 'H') + QByteArray(20 - run + 1, 'T'));
        const qint64 quietFrom = 19 * 40 + quiet;
        const int before = int((quietFrom - 20 * 40) / 40); // the sender's packets within the quiet
        packets(s, Sender, 100, before, 1, 20 * 40, 40, "D");
        packets(s, Sender, 100 + before, 3, 1, quietFrom, 40, "D");
        packets(s, Sender, 103 + before, run, 1, quietFrom + 120, 40, takenOnEighth, Starts::First);
        packets(s, Sender, 103 + before + run, 2, 1, quietFrom + 120 + run * 40, 40, "T");
        packets(s, Other, 7020, 3, 1, quietFrom + 120 + run * 40 + 1, 1, "D", Starts::First);
        QTest::newRow("the sender began second: learned from its key frame once the first went quiet") << false << s;
    }
    {
        // A still screen sends a picture of a few packets every 1.4 s; a host that continues the
        // stream's numbers from its own address, 250 packets a second and every one marked as a
        // key frame's, never takes it.
        Script s;
        packets(s, Sender, 100, run, 1, 0, 40, takenOnEighth);
        int sequence = 100 + run;
        qint64 t = run * 40;
        for (int picture = 0; picture < 6; ++picture) {
            packets(s, Sender, sequence, 3, 1, t, 1, "T", Starts::First);
            packets(s, Other, sequence + 3, 349, 1, t + 4, 4, "D", Starts::All);
            sequence += 3;
            t += 1400;
        }
        QTest::newRow("a still screen's picture every 1.4 s keeps the stream from 250 packets a second") << false << s;
    }
    {
        // The bound on the receiver's clock: quiet a millisecond short of it, another address's key
        // frame is dropped; from the bound on its run takes the stream.
        Script s;
        packets(s, Sender, 100, run, 1, 0, 40, takenOnEighth);
        const qint64 last = (run - 1) * 40;
        packets(s, Other, 7000, 1, 1, last + quiet - 1, 1, "D", Starts::First);
        packets(s, Other, 7001, run, 1, last + quiet, 1, takenOnEighth, Starts::First);
        packets(s, Sender, 100 + run, 2, 1, last + quiet + run, 1, "D");
        QTest::newRow("quiet one ms short of the bound: dropped; at the bound: learned again") << false << s;
    }
    {
        // After the quiet, a run that begins between key frames does not count, nor does one broken
        // by a jump in the numbers; the next key frame begins one.
        Script s;
        packets(s, Sender, 100, run, 1, 0, 40, takenOnEighth);
        const qint64 from = (run - 1) * 40 + quiet;
        packets(s, Other, 7000, run + 2, 1, from, 10, "D");
        packets(s, Other, 7010, 4, 1, from + 100, 10, "H", Starts::First);
        packets(s, Other, 7100, run, 1, from + 140, 10, "D");
        packets(s, Other, 7108, run, 1, from + 220, 10, takenOnEighth, Starts::First);
        QTest::newRow("after the quiet a run begins only at a key frame") << false << s;
    }
    {
        // The sender sent again before another address's run was whole: that run is forgotten,
        // and after the next quiet the same address needs a whole run from a key frame again.
        Script s;
        packets(s, Sender, 100, run, 1, 0, 40, takenOnEighth);
        qint64 t = (run - 1) * 40 + quiet;
        packets(s, Other, 7000, run - 3, 1, t, 10, "H", Starts::First);
        t += 100;
        packets(s, Sender, 100 + run, 1, 1, t, 1, "T");
        t += quiet;
        packets(s, Other, 7000 + run - 3, 3, 1, t, 10, "D");
        packets(s, Other, 7010, run, 1, t + 40, 10, takenOnEighth, Starts::First);
        QTest::newRow("a run counted while the sender was quiet is forgotten when it sends") << false << s;
    }
    {
        // Another address's packets before the sender's run was whole are held in a run of their
        // own; once the sender is learned that run is forgotten, and a later quiet needs a whole run.
        Script s;
        packets(s, Other, 7000, run - 3, 1, 0, 10, "H", Starts::First);
        packets(s, Sender, 100, run, 1, 100, 40, takenOnEighth);
        const qint64 t = 100 + (run - 1) * 40 + quiet;
        packets(s, Other, 7000 + run - 3, 3, 1, t, 10, "D");
        QTest::newRow("a run counted while learning is forgotten once the sender is learned") << false << s;
    }
    {
        // Sound has no key frames: every packet may begin the run that takes it over.
        Script s;
        packets(s, Sender, 100, run, 1, 0, 20, takenOnEighth, Starts::All);
        packets(s, Other, 900, run, 1, (run - 1) * 20 + quiet, 20, takenOnEighth, Starts::All);
        QTest::newRow("sound: any packet begins the run after the quiet") << false << s;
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
    for (int i = 0; i < script.size(); ++i) {
        const Step &step = script[i];
        const char got = letterOf(source.admit(step.address, step.sequence, step.starts, step.at));
        QVERIFY2(got == step.verdict, qPrintable(QStringLiteral("packet %1 (from %2, number %3%4, at %5 ms): %6, not %7")
                                                     .arg(i)
                                                     .arg(step.address == Sender ? "the sender" : "another address")
                                                     .arg(step.sequence)
                                                     .arg(step.starts ? ", may begin a stream" : "")
                                                     .arg(step.at)
                                                     .arg(got)
                                                     .arg(step.verdict)));
    }
}

QTEST_GUILESS_MAIN(tst_StreamSource)
#include "tst_StreamSource.moc"
