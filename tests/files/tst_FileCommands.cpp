#include "files/link/FileChunkReader.h"
#include "core/ByteCodec.h"
#include "files/link/FileCommands.h"

#include <QBuffer>
#include <QtTest>

#include <memory>

namespace {

QByteArray bytesOf(const ByteBuffer &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data), b.length);
}

QByteArray bytesOf(const FrameRecord &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.data), f.length);
}

template <typename T>
bool readBack(const QByteArray &frame, T &command)
{
    command.lend(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
    const bool ok = command.read();
    command.detach();
    return ok;
}

// type, number and data length of each chunk of a file read from a start offset.
QStringList chunksOf(int fileSize, int start)
{
    QByteArray content(fileSize, '\0');
    for (int i = 0; i < fileSize; ++i)
        content[i] = char(i * 7);
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    file.seek(start);
    FileChunkReader reader(file, quint64(start), quint64(fileSize));
    QStringList out;
    qint64 position = start;
    while (!reader.done()) {
        std::unique_ptr<FrameRecord> chunk(reader.next());
        if (!chunk)
            return {QStringLiteral("failed")};
        TypeHeadData head;
        head.read(chunk->data, chunk->length);
        const int n = chunk->length - 6;
        if (head.length != chunk->length - 2
            || QByteArray(reinterpret_cast<const char *>(chunk->data + 6), n) != content.mid(int(position), n))
            return {QStringLiteral("bad bytes")};
        position += n;
        out << QStringLiteral("%1:%2:%3").arg(head.type).arg(readIntBE(chunk->data + 2)).arg(n);
    }
    return out;
}

} // namespace

class tst_FileCommands : public QObject
{
    Q_OBJECT

private slots:
    void chunks_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("expected"); // type:number:data bytes
        QTest::newRow("1280 bytes: one type-8 chunk of 1280") << 1280 << 0 << QStringList{"8:1:1280"};
        QTest::newRow("1281 bytes: type 7 of 1280, type 8 of 1") << 1281 << 0 << QStringList{"7:1:1280", "8:2:1"};
        QTest::newRow("resume at 2560 numbers the first chunk 3")
            << 5000 << 2560 << QStringList{"7:3:1280", "8:4:1160"};
        QTest::newRow("resume mid-chunk keeps floor(offset / 1280) + 1") << 3000 << 1300 << QStringList{"7:2:1280", "8:3:420"};
        QTest::newRow("start at the end: one empty type-8") << 2560 << 2560 << QStringList{"8:3:0"};
        QTest::newRow("empty file: one empty type-8") << 0 << 0 << QStringList{"8:1:0"};
        QTest::newRow("2560 bytes: type 7, then type 8 of 1280") << 2560 << 0 << QStringList{"7:1:1280", "8:2:1280"};
    }
    void chunks()
    {
        QFETCH(int, fileSize);
        QFETCH(int, start);
        QFETCH(QStringList, expected);
        QCOMPARE(chunksOf(fileSize, start), expected);
    }

    void shortFileFailsTheRead()
    {
        QByteArray content(100, 'x');
        QBuffer file(&content);
        file.open(QIODevice::ReadOnly);
        FileChunkReader reader(file, 0, 2000); // the sidecar promises more than the file holds
        std::unique_ptr<FrameRecord> first(reader.next());
        QVERIFY(!first);
        QVERIFY(reader.failed());
        QVERIFY(reader.done());
    }

    void requestLayout_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("flag");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("expectedSize");
        // 6 + 48 + (2 + 4 "Team") + (2 + 5 "a.bin") + 2 = 69, plus 57 with the tail.
        QTest::newRow("fresh download: no tail") << 1 << 0 << quint64(0) << 69;
        QTest::newRow("empty upload, flag 0: no tail") << 2 << 0 << quint64(0) << 69;
        QTest::newRow("resumed download: tail") << 1 << 1 << quint64(2560) << 126;
        QTest::newRow("upload with size: tail") << 2 << 0 << quint64(5) << 126;
        QTest::newRow("flag 1 alone carries the tail") << 2 << 1 << quint64(0) << 126;
    }
    void requestLayout()
    {
        QFETCH(int, type);
        QFETCH(int, flag);
        QFETCH(quint64, value);
        QFETCH(int, expectedSize);
        FileRequestCommand request(quint8(type), 0x01020304);
        request.challenge.fill(0xAA);
        request.tag.fill(0xBB);
        request.folder.setText(QStringLiteral("Team"));
        request.name.setText(QStringLiteral("a.bin"));
        request.row = 3;
        request.column = 7;
        request.flag = quint8(flag);
        request.value = value;
        request.md5.fill(0x11);
        request.sha256.fill(0x22);
        QVERIFY(request.write());
        const QByteArray frame = bytesOf(request);
        QCOMPARE(frame.size(), expectedSize);
        QCOMPARE(int(quint8(frame[0])), (type << 3) | ((expectedSize - 2) >> 8));
        QCOMPARE(int(quint8(frame[1])), (expectedSize - 2) & 0xFF);
        QCOMPARE(frame.mid(2, 4).toHex(), QByteArray("01020304"));
        QCOMPARE(frame.mid(54, 6).toHex(), QByteArray("00045465616d")); // u16 4, "Team"
        QCOMPARE(frame.mid(67, 2).toHex(), QByteArray("0307"));

        FileRequestCommand back;
        QVERIFY(readBack(frame, back));
        QCOMPARE(back.id, 0x01020304u);
        QCOMPARE(back.folder.toString(), QStringLiteral("Team"));
        QCOMPARE(back.name.toString(), QStringLiteral("a.bin"));
        QCOMPARE(int(back.row), 3);
        QCOMPARE(int(back.column), 7);
        QCOMPARE(back.value, value);
        QCOMPARE(int(back.flag), flag);
        QCOMPARE(back.md5[0], uint8_t(request.hasTail() ? 0x11 : 0));
    }

    // A frame shorter than the fields it declares never reads past its end.
    void truncatedFramesFail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("cut");
        QTest::newRow("request cut inside the tag") << "request" << 30;
        QTest::newRow("request cut inside the name") << "request" << 62;
        QTest::newRow("request cut after one seat byte") << "request" << 68;
        QTest::newRow("request with a partial tail") << "request" << 80;
        QTest::newRow("response cut inside the hashes") << "response" << 40;
        QTest::newRow("response cut inside the text") << "response" << 15;
        QTest::newRow("finish without its code") << "finish" << 6;
        QTest::newRow("basic without its id") << "finish" << 4;
    }
    void truncatedFramesFail()
    {
        QFETCH(QString, kind);
        QFETCH(int, cut);
        QByteArray frame;
        if (kind == QLatin1String("request")) {
            FileRequestCommand r(1, 5);
            r.folder.setText(QStringLiteral("Team"));
            r.name.setText(QStringLiteral("a.bin"));
            r.value = 9;
            QVERIFY(r.write());
            frame = bytesOf(r);
        } else if (kind == QLatin1String("response")) {
            FileResponseCommand r;
            r.value = 1;
            QVERIFY(r.write());
            frame = bytesOf(r);
        } else {
            FileFinishCommand f(5, 253);
            QVERIFY(f.write());
            frame = bytesOf(f);
        }
        // The header keeps announcing the full length: only the bytes present may be read.
        QByteArray cutFrame = frame.left(cut);
        FileRequestCommand request;
        FileResponseCommand response;
        FileFinishCommand finish;
        if (kind == QLatin1String("request"))
            QVERIFY(!readBack(cutFrame, request));
        else if (kind == QLatin1String("response"))
            QVERIFY(!readBack(cutFrame, response));
        else
            QVERIFY(!readBack(cutFrame, finish));
    }

    void responseLayouts()
    {
        FileResponseCommand download;
        download.id = 7;
        download.value = 52428800;
        download.md5.fill(1);
        download.sha256.fill(2);
        QVERIFY(download.write());
        QCOMPARE(download.length, 64);
        QCOMPARE(bytesOf(download).left(16).toHex(), QByteArray("183e000000070000000003200000" "0000"));

        FileResponseCommand upload;
        upload.id = 7;
        upload.value = 2560;
        upload.text.setText(QStringLiteral("report1.docx"));
        QVERIFY(upload.write());
        QCOMPARE(upload.length, 6 + 8 + 2 + 12);
        FileResponseCommand back;
        QVERIFY(readBack(bytesOf(upload), back));
        QCOMPARE(back.text.toString(), QStringLiteral("report1.docx"));
        QCOMPARE(back.value, quint64(2560));
    }

    void finishBytes()
    {
        FileFinishCommand finish(0x0A0B0C0D, 254);
        QVERIFY(finish.write());
        QCOMPARE(bytesOf(finish).toHex(), QByteArray("30050a0b0c0dfe"));
        FileFinishCommand fresh;
        QCOMPARE(int(fresh.code), 1);
        FileBasicCommand pause(4, 9);
        QVERIFY(pause.write());
        QCOMPARE(bytesOf(pause).toHex(), QByteArray("200400000009"));
    }

    void oversizedRequestDoesNotEncode()
    {
        FileRequestCommand request(2, 1);
        request.folder.setText(QString(1000, QLatin1Char('f')));
        request.name.setText(QString(1000, QLatin1Char('n')));
        QVERIFY(!request.write());
        QVERIFY(!request.data);
    }
};

QTEST_APPLESS_MAIN(tst_FileCommands)
#include "tst_FileCommands.moc"
