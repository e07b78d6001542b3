#include "net/BasicCommand.h"
#include "net/ISeatHostWorker.h"
#include "net/ParseUshort.h"
#include "net/SeatChannel.h"
#include "net/WireConst.h"

#include <QTcpSocket>
#include <QtTest>

#include <atomic>

using namespace WireConst;

namespace {
struct FrameRecorder : ISeatHostWorker
{
    void onCommand(ISeatChannel *, const uint8_t *frame, int length) override
    {
        frames.append(QByteArray(reinterpret_cast<const char *>(frame), length).toHex());
    }
    void onChannelClosed(ISeatChannel *) override { ++closed; }
    QList<QByteArray> frames;
    int closed = 0;
};
} // namespace

class tst_SeatChannel : public QObject
{
    Q_OBJECT

private slots:
    // What reaches the receive step: every whole frame once, however the reads cut it; not the
    // keep-alive, not an empty payload.
    void receivePath_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("readSize");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<bool>("refused");

        const QByteArray hands = QByteArray::fromHex("0008" "0000001f00000004");
        const QByteArray keepAlive = QByteArray::fromHex("0008" "0000000000000000");
        const QByteArray empty = QByteArray::fromHex("0000");
        const QByteArray shortPayload = QByteArray::fromHex("0003" "000000");
        QTest::newRow("one read") << hands + hands << 100 << QStringList{"0000001f00000004", "0000001f00000004"} << false;
        QTest::newRow("byte by byte") << hands + keepAlive + hands << 1
                                      << QStringList{"0000001f00000004", "0000001f00000004"} << false;
        QTest::newRow("empty payload skipped") << empty + hands << 3 << QStringList{"0000001f00000004"} << false;
        // Too short for HeadData: still handed on (the receive step counts it as a parse error).
        QTest::newRow("short payload") << shortPayload << 100 << QStringList{"000000"} << false;
        QTest::newRow("limit refused") << QByteArray::fromHex("EA5E") + hands << 100 << QStringList{} << true;
        QTest::newRow("below limit waits") << QByteArray::fromHex("EA5D0000") << 100 << QStringList{} << false;
    }

    void receivePath()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, readSize);
        QFETCH(QStringList, frames);
        QFETCH(bool, refused);

        FrameRecorder recorder;
        ParseUshort framer;
        QTcpSocket socket;
        SeatChannel channel(&socket, &framer, 1, &recorder, [] { return qint64(0); });
        for (int pos = 0; pos < stream.size(); pos += readSize) {
            const QByteArray part = stream.mid(pos, readSize);
            channel.receiveBytes(reinterpret_cast<const uint8_t *>(part.constData()), part.size());
        }
        QStringList got;
        for (const QByteArray &f : recorder.frames)
            got << QString::fromLatin1(f);
        QCOMPARE(got, frames);
        // A refused prefix ends the link at the next check; an unconnected socket ends it anyway,
        // so the refusal is told apart by the parse flag's log line.
        if (refused)
            QTest::ignoreMessage(QtDebugMsg, "parsedError 1");
        QVERIFY(!channel.check());
    }

    // A write that the socket refuses breaks the link: nothing more is written after it.
    void failedWriteBreaksLink()
    {
        FrameRecorder recorder;
        ParseUshort framer;
        QTcpSocket socket;  // never connected: every write fails
        std::atomic<qint64> now{0};
        SeatChannel channel(&socket, &framer, 1, &recorder, [&now] { return now.load(); });
        BasicCommand hands;
        hands.head.type = HandsUp;
        QVERIFY(hands.write());
        QVERIFY(!channel.sendNow(&hands));
        QTest::ignoreMessage(QtDebugMsg, "link broken 1");
        QVERIFY(!channel.check());
        QVERIFY(!channel.sendNow(&hands));
        QCOMPARE(recorder.closed, 0);  // never admitted: the worker is not told
    }
};

QTEST_GUILESS_MAIN(tst_SeatChannel)
#include "tst_SeatChannel.moc"
