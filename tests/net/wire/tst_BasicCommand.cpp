#include "WireBytes.h"
#include "net/link/FrameRecord.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/BasicCommand.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/StreamCommands.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray frameOf(const BasicCommand &c)
{
    if (!c.data || c.length <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(c.data), c.length);
}

template <typename T>
T *make(quint32 type, quint32 number = 0)
{
    auto *c = new T;
    c->head.type = type;
    c->head.number = number;
    return c;
}

const char *key48 =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f";

template <size_t N>
void fillKey(std::array<uint8_t, N> &a)
{
    for (size_t i = 0; i < N; ++i)
        a[i] = uint8_t(i);
}

struct Golden
{
    const char *name;
    std::function<BasicCommand *()> build;
    QByteArray frame;
    // Shorter frames that still read successfully (the login's short form, the report without
    // its optional pair); every other truncation must fail.
    std::function<bool(int)> shortFormOk = [](int) { return false; };
};

const std::vector<Golden> &goldens()
{
    static const std::vector<Golden> table = {
        {"BasicCommand 31 hands up", [] { return make<BasicCommand>(31, 5); }, hex("0000001f 00000005")},
        {"BasicIntCommand 95 refused -2", [] { auto c = make<BasicIntCommand>(95, 7); c->value = -2; return c; },
         hex("0000005f 00000007 fffffffe")},
        {"BasicInt64Command 4 clock", [] { auto c = make<BasicInt64Command>(4); c->value = 0x0102030405060708; return c; },
         hex("00000004 00000000 0102030405060708")},
        {"BasicStringCommand 13 key", [] { auto c = make<BasicStringCommand>(13); c->text.setText("ab"); return c; },
         hex("0000000d 00000000 0002 6162")},
        {"MonitorRequestCommand 121", [] { auto c = make<MonitorRequestCommand>(121); c->port = 0x1234; return c; },
         hex("00000079 00000000 1234")},
        {"DistributeReportCommand 54 file 7 from 1001 x16",
         [] {
             auto c = make<DistributeReportCommand>(54);
             c->fileId = 7;
             c->firstPiece = 1001;
             c->pieceCount = 16;
             c->bitmap.setBytes(QByteArray::fromHex("ff0f"));
             return c;
         },
         hex("00000036 00000000 00000007 000003e9 0010 0002 ff0f")},
        {"DistributeFileCommand 71 two files",
         [] { auto c = make<DistributeFileCommand>(71, 3); c->fileIds = {1, 0x10203040}; return c; },
         hex("00000047 00000003 0002 00000001 10203040")},
        {"DistributeProgressCommand 57",
         [] { auto c = make<DistributeProgressCommand>(57); c->fileId = 9; c->progress = 50; c->state = 2; return c; },
         hex("00000039 00000000 00000009 00000032 02")},
        {"RtpReportCommand 101 without pair",
         [] { auto c = make<RtpReportCommand>(101); c->expected = 100; c->received = 98; return c; },
         hex("00000065 00000000 00000064 00000062")},
        {"RtpReportCommand 102 with pair",
         [] {
             auto c = make<RtpReportCommand>(102);
             c->expected = 100;
             c->received = 98;
             c->hasExtra = true;
             c->port = 0x1f90;
             c->extra = 0xdeadbeef;
             return c;
         },
         hex("00000066 00000000 00000064 00000062 1f90 deadbeef"), [](int n) { return n == 16; }},
        {"VoteAnswerCommand 94 options 0 and 3",
         [] { auto c = make<VoteAnswerCommand>(94, 7); c->options = {0, 3}; return c; },
         hex("0000005e 00000007 0002 0003")},
        {"CameraReportCommand 175 two cameras",
         [] {
             auto c = make<CameraReportCommand>(175, 4);
             c->names.resize(2);
             c->names[0].setText("A");
             c->names[1].setText("BC");
             c->positions = {1, 2};
             return c;
         },
         hex("000000af 00000004 0002 0001 41 0002 4243 01 02")},
        {"CameraRequestCommand 176",
         [] { auto c = make<CameraRequestCommand>(176); c->port = 5000; c->cameraIndex = 1; c->cameraPosition = 2; return c; },
         hex("000000b0 00000000 1388 01 02")},
        {"PowerReportCommand 42",
         [] { auto c = make<PowerReportCommand>(42); c->acLine = 1; c->battery = 87; return c; },
         hex("0000002a 00000000 00000001 00000057")},
        {"MonitorMouseClickCommand 124 right release",
         [] { auto c = make<MonitorMouseClickCommand>(124, 2); c->xRate = 0.25f; c->yRate = 0.75f; return c; },
         hex("0000007c 00000002 00 3e800000 3f400000")},
        {"MonitorMouseClickCommand 124 left press",
         [] {
             auto c = make<MonitorMouseClickCommand>(124, 2);
             c->isLeft = c->isDown = true;
             c->xRate = 0.5f;
             c->yRate = 1.0f;
             return c;
         },
         hex("0000007c 00000002 c0 3f000000 3f800000")},
        {"MonitorMouseMoveCommand 123",
         [] { auto c = make<MonitorMouseMoveCommand>(123, 2); c->xRate = 0.5f; c->yRate = 1.0f; return c; },
         hex("0000007b 00000002 3f000000 3f800000")},
        {"MonitorKeyboardCommand 125 shift+A down",
         [] { auto c = make<MonitorKeyboardCommand>(125, 2); c->isDown = c->shift = true; c->key = 65; return c; },
         hex("0000007d 00000002 a0 00000041")},
        {"CameraFocusCommand 178",
         [] { auto c = make<CameraFocusCommand>(178); c->x = 1; c->y = 2; c->width = 3; c->height = 4; return c; },
         hex("000000b2 00000000 00000001 00000002 00000003 00000004")},
        {"DistributeAttributeCommand 52",
         [] {
             auto c = make<DistributeAttributeCommand>(52);
             c->fileId = 5;
             c->size = 0x100000000ull;
             fillKey(c->hashes);
             c->fileName.setText("f.txt");
             return c;
         },
         hex("00000034 00000000 00000005 0000000100000000") + QByteArray::fromHex(key48) + hex("0005 662e747874")},
        {"DistributeStageCommand 51",
         [] { auto c = make<DistributeStageCommand>(51); c->count = 3; c->stage = 2; return c; },
         hex("00000033 00000000 0003 0002")},
        {"DistributeAskCommand 53 two files",
         [] {
             auto c = make<DistributeAskCommand>(53);
             c->identities = {1, 2};
             c->firstPieces = {3, 4};
             c->lastPieces = {5, 6};
             return c;
         },
         hex("00000035 00000000 00000002 00000001 00000002 00000003 00000004 00000005 00000006")},
        {"DistributePeerCommand 56",
         [] { auto c = make<DistributePeerCommand>(56); c->identity = 8; c->port = 10000; c->address.setText("127.0.0.1"); return c; },
         hex("00000038 00000000 00000008 2710 0009 3132372e302e302e31")},
        {"CoopNameCommand 181 revision 5 with flag",
         [] {
             auto c = make<CoopNameCommand>(181);
             c->position = SeatPosition(3, 2);
             c->name.setText("Li");
             c->revision = 5;
             c->flag = true;
             return c;
         },
         hex("000000b5 00000000 0302 0002 4c69 fffffffb")},
        {"SyncVideoStateCommand 20",
         [] {
             auto c = make<SyncVideoStateCommand>(20);
             c->identity = 9;
             c->hostClock = 0x0102030405060708ull;
             c->seekMark = 1000;
             c->position = 2000;
             c->playing = c->mute = true;
             c->volume = 0.5;
             return c;
         },
         hex("00000014 00000000 00000009 0102030405060708 00000000000003e8 00000000000007d0 a0 3fe0000000000000")},
        {"AnswerGeneralCommand 91",
         [] { auto c = make<AnswerGeneralCommand>(91, 7); c->recordNumber = 12; c->round = 1; return c; },
         hex("0000005b 00000007 0000000c 00000000 00000001")},
        {"VoteContentCommand 92",
         [] {
             auto c = make<VoteContentCommand>(92, 7);
             c->topic.setText("Q");
             c->minCount = 1;
             c->maxCount = 2;
             c->options.resize(2);
             c->options[0].setText("A");
             c->options[1].setText("B");
             c->answerSeconds = 60;
             return c;
         },
         hex("0000005c 00000007 0001 51 00000001 00000002 0002 0001 41 0001 42 0000003c")},
        {"TrueOfFalseBeginCommand 113",
         [] { auto c = make<TrueOfFalseBeginCommand>(113, 7); c->answerSeconds = 30; c->hostClock = 0x18c00000000; return c; },
         hex("00000071 00000007 0000001e 0000018c00000000")},
        {"VideoLiveCommand 161",
         [] { auto c = make<VideoLiveCommand>(161, 7); c->payloadSize = 1022; c->seatCount = 30; return c; },
         hex("000000a1 00000007 03fe 001e")},
        {"VideoLiveSessionCommand 162",
         [] { auto c = make<VideoLiveSessionCommand>(162); c->streamId = 0x11223344; c->groupAddress = 0xec010203; return c; },
         hex("000000a2 00000000 11223344 ec010203")},
        {"CameraResponseCommand 177",
         [] {
             auto c = make<CameraResponseCommand>(177);
             c->streamId = 0x0a0b0c0d;
             c->port = 0x2000;
             c->groupAddress = 0xe0020304;
             return c;
         },
         hex("000000b1 00000000 0a0b0c0d 2000 e0020304")},
        {"CameraStateCommand 172 stop is 10 bytes", [] { return make<CameraStateCommand>(172); }, hex("000000ac 00000000 ffff")},
        {"CameraStateCommand 172 state 0 carries a u32",
         [] {
             auto c = make<CameraStateCommand>(172);
             c->state = 0;
             c->port = 1022;
             c->groupAddress = 0xe0020304;
             c->streamId = 0x55;
             return c;
         },
         hex("000000ac 00000000 0000 03fe e0020304 00000055")},
        {"CameraStateCommand 172 state 1 carries a float",
         [] {
             auto c = make<CameraStateCommand>(172);
             c->state = 1;
             c->port = 1022;
             c->groupAddress = 0xe0020304;
             c->bitrateFactor = 1.5f;
             return c;
         },
         hex("000000ac 00000000 0001 03fe e0020304 3fc00000")},
        {"SignInCommand 191",
         [] { auto c = make<SignInCommand>(191, 3); c->recordNumber = 4; c->round = 1; return c; },
         hex("000000bf 00000003 00000004 00000001")},
        {"MonitorStateCommand 21 stop is 10 bytes", [] { return make<MonitorStateCommand>(21); }, hex("00000015 00000000 ffff")},
        {"MonitorStateCommand 21 state 0 carries a float",
         [] {
             auto c = make<MonitorStateCommand>(21);
             c->state = 0;
             c->port = 1022;
             c->groupAddress = 0xe0020304;
             c->bitrateFactor = 1.5f;
             return c;
         },
         hex("00000015 00000000 0000 03fe e0020304 3fc00000")},
        {"MonitorStateCommand 21 state 1 carries a u32",
         [] {
             auto c = make<MonitorStateCommand>(21);
             c->state = 1;
             c->port = 1022;
             c->groupAddress = 0xe0020304;
             c->streamId = 0x77;
             return c;
         },
         hex("00000015 00000000 0001 03fe e0020304 00000077")},
        {"MonitorResponseCommand 122",
         [] {
             auto c = make<MonitorResponseCommand>(122);
             c->streamId = 0x0a0b0c0d;
             c->port = 0x2000;
             c->groupAddress = 0xe0020304;
             return c;
         },
         hex("0000007a 00000000 0a0b0c0d 2000 e0020304")},
        {"ScreenShareCommand 72",
         [] {
             auto c = make<ScreenShareCommand>(72, 7);
             c->ssrc = 0x01020304;
             c->port = 1022;
             c->groupAddress = 0xe0020304;
             c->seatCount = 40;
             return c;
         },
         hex("00000048 00000007 01020304 03fe e0020304 0028")},
        {"LoginCommand 1 any seat",
         [] {
             auto c = make<LoginCommand>(1);
             c->password.setText("pw");
             c->mac.setText("aa");
             c->peerFilePort = 0x1f40;
             c->version = 6;
             c->systemType = 1;
             fillKey(c->seatFileKey);
             return c;
         },
         hex("00000001 00000000 0000 0002 7077 0002 6161 1f40 0006 01") + QByteArray::fromHex(key48),
         [](int n) { return n >= 20; }},
        {"LoginResultCommand 2 accepted",
         [] {
             auto c = make<LoginResultCommand>(2, 1);
             c->result = 0x0123456789abcdef;
             c->position = SeatPosition(3, 2);
             c->rowCount = 5;
             c->columnCount = 6;
             c->seatFileKnown = 1;
             c->seatCount = 30;
             return c;
         },
         hex("00000002 00000001 0123456789abcdef 0302 05 06 01 0000001e")},
        {"LoginResultCommand 2 refused -5",
         [] { auto c = make<LoginResultCommand>(2, 1); c->result = -5; return c; },
         hex("00000002 00000001 fffffffffffffffb 0000 00 00 00 00000000")},
        {"RtpPeerCommand 103 none", [] { return make<RtpPeerCommand>(103); }, hex("00000067 00000000 0000 0000")},
        {"RtpPeerCommand 103 peer",
         [] { auto c = make<RtpPeerCommand>(103, 7); c->port = 10001; c->address.setText("127.0.0.2"); return c; },
         hex("00000067 00000007 2711 0009 3132372e302e302e32")},
    };
    return table;
}

} // namespace

class tst_BasicCommand : public QObject
{
    Q_OBJECT

private slots:
    void freshCommand()
    {
        BasicCommand c;
        QCOMPARE(c.length, 8);
        QVERIFY(c.data);
        QCOMPARE(frameOf(c).toHex(), QByteArray("0000000000000000"));
        QCOMPARE(c.time, qint64(0));
        QCOMPARE(c.linkNumber, 0);
        MonitorStateCommand m;
        QCOMPARE(m.state, qint16(-1));
        QCOMPARE(m.bitrateFactor, 1.0f);
        CameraStateCommand s;
        QCOMPARE(s.state, qint16(-1));
        QCOMPARE(s.bitrateFactor, 1.0f);
    }

    void golden_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < goldens().size(); ++i)
            QTest::newRow(goldens()[i].name) << int(i);
    }

    // Every class writes the literal frame, a fresh object of the code's class reads it back, and
    // writing that object again gives the same bytes.
    void golden()
    {
        QFETCH(int, index);
        const Golden &g = goldens()[size_t(index)];
        std::unique_ptr<BasicCommand> sent(g.build());
        QVERIFY(sent->write());
        QCOMPARE(frameOf(*sent).toHex(), g.frame.toHex());

        std::unique_ptr<BasicCommand> received(CommandFactory::createForCode(sent->head.type));
        QVERIFY(received);
        const BasicCommand &receivedCommand = *received;
        const BasicCommand &sentCommand = *sent;
        const bool sameClass = typeid(receivedCommand) == typeid(sentCommand)
            || (typeid(sentCommand) == typeid(LoginCommand) && typeid(receivedCommand) == typeid(LoginCmdEvent));
        QVERIFY(sameClass);
        QVERIFY(CommandFactory::readFrame(*received, u8(g.frame), g.frame.size()));
        QVERIFY(!received->isLent());
        QVERIFY(received->write());
        QCOMPARE(frameOf(*received).toHex(), g.frame.toHex());
    }

    // No truncation of a frame reads successfully (except the short forms the protocol allows),
    // and none reads past the bytes it was given (ASan watches the exact-size copies).
    void goldenTruncated()
    {
        QFETCH(int, index);
        const Golden &g = goldens()[size_t(index)];
        const quint32 code = CommandFactory::frameCode(u8(g.frame), g.frame.size());
        for (int n = 0; n < g.frame.size(); ++n) {
            const QByteArray cut = g.frame.left(n);
            std::unique_ptr<BasicCommand> c(CommandFactory::createForCode(code));
            QVERIFY(c);
            const bool ok = CommandFactory::readFrame(*c, u8(cut), cut.size());
            if (ok != g.shortFormOk(n))
                QFAIL(qPrintable(QStringLiteral("length %1 read %2").arg(n).arg(ok)));
        }
    }
    void goldenTruncated_data() { golden_data(); }

    void loginShortForm()
    {
        const QByteArray frame = hex("00000001 00000000 0302 0002 7077 0000 1f40");
        LoginCmdEvent login;
        QVERIFY(CommandFactory::readFrame(login, u8(frame), frame.size()));
        QCOMPARE(login.position, SeatPosition(3, 2));
        QCOMPARE(login.password.toString(), QStringLiteral("pw"));
        QCOMPARE(login.mac.toString(), QString());
        QCOMPARE(login.peerFilePort, quint16(0x1f40));
        QCOMPARE(login.version, quint16(0));
        QCOMPARE(login.systemType, quint8(0));
        QCOMPARE(login.seatFileKey, (std::array<uint8_t, 48>{}));
        // Version and system type present, key cut short: the key stays 0.
        const QByteArray longer = frame + hex("0006 01 aabb");
        QVERIFY(CommandFactory::readFrame(login, u8(longer), longer.size()));
        QCOMPARE(login.version, quint16(6));
        QCOMPARE(login.systemType, quint8(1));
        QCOMPARE(login.seatFileKey, (std::array<uint8_t, 48>{}));
    }

    void rtpReportExtraFlag()
    {
        RtpReportCommand r;
        const QByteArray shortFrame = hex("00000065 00000000 00000064 00000062");
        QVERIFY(CommandFactory::readFrame(r, u8(shortFrame), shortFrame.size()));
        QVERIFY(!r.hasExtra);
        const QByteArray longFrame = shortFrame + hex("1f90 00000001");
        QVERIFY(CommandFactory::readFrame(r, u8(longFrame), longFrame.size()));
        QVERIFY(r.hasExtra);
        QCOMPARE(r.port, quint16(0x1f90));
        QCOMPARE(r.extra, 1u);
        QVERIFY(CommandFactory::readFrame(r, u8(shortFrame), shortFrame.size()));
        QVERIFY(!r.hasExtra);
    }

    void coopNameSign_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("revision");
        QTest::addColumn<bool>("flag");
        QTest::newRow("fffffffb -> 5 with flag") << hex("fffffffb") << 5 << true;
        QTest::newRow("00000005 -> 5 without flag") << hex("00000005") << 5 << false;
        QTest::newRow("80000000 keeps its pattern") << hex("80000000") << int(0x80000000) << true;
    }
    void coopNameSign()
    {
        QFETCH(QByteArray, word);
        QFETCH(int, revision);
        QFETCH(bool, flag);
        const QByteArray frame = hex("000000b5 00000000 0101 0000") + word;
        CoopNameCommand c;
        QVERIFY(CommandFactory::readFrame(c, u8(frame), frame.size()));
        QCOMPARE(c.revision, revision);
        QCOMPARE(c.flag, flag);
        QVERIFY(c.write());
        QCOMPARE(frameOf(c).toHex(), frame.toHex());
    }

    // Counts announce more than the frame holds: refused before any entry is read or reserved.
    void hostileCounts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("ask count ffffffff") << hex("00000035 00000000 ffffffff 00000001");
        QTest::newRow("ask count 15555556 (12k wraps 32 bits)") << hex("00000035 00000000 15555556 00000001 00000002 00000003");
        QTest::newRow("file count ffff, no ids") << hex("00000047 00000000 ffff");
        QTest::newRow("vote answer count ffff") << hex("0000005e 00000000 ffff 01");
        QTest::newRow("camera count ffff") << hex("000000af 00000000 ffff 0000 01");
        QTest::newRow("camera names without positions") << hex("000000af 00000000 0002 0000 0000 01");
        QTest::newRow("vote option count ffff") << hex("0000005c 00000000 0000 00000001 00000001 ffff 00000000");
        QTest::newRow("vote option text past the end") << hex("0000005c 00000000 0000 00000001 00000001 0001 7fff 00000000");
        QTest::newRow("string count 8000") << hex("0000000d 00000000 8000 41");
        QTest::newRow("report bitmap count past the end") << hex("00000036 00000000 00000007 000003e9 0010 0010 ff");
        QTest::newRow("login password past the end") << hex("00000001 00000000 0000 7000 41");
    }
    void hostileCounts()
    {
        QFETCH(QByteArray, frame);
        std::unique_ptr<BasicCommand> c(CommandFactory::createForCode(CommandFactory::frameCode(u8(frame), frame.size())));
        QVERIFY(c);
        QVERIFY(!CommandFactory::readFrame(*c, u8(frame), frame.size()));
    }

    void listsEmptiedAtRead()
    {
        VoteAnswerCommand v;
        v.options = {1, 2, 3};
        const QByteArray frame = hex("0000005e 00000000 0000");
        QVERIFY(CommandFactory::readFrame(v, u8(frame), frame.size()));
        QVERIFY(v.options.empty());
        VoteContentCommand content;
        content.options.resize(3);
        const QByteArray bad = hex("0000005c 00000000");
        QVERIFY(!CommandFactory::readFrame(content, u8(bad), bad.size()));
        QVERIFY(content.options.empty());
    }

    // A frame that cannot be held leaves the command without a block: nothing half-written can
    // be sent.
    void oversizedWriteLeavesNoBlock()
    {
        BasicStringCommand s;
        s.head.type = 13;
        QVERIFY(s.text.setBytes(QByteArray(32767, 'x')));
        QVERIFY(!s.write());
        QVERIFY(!s.data);
        QVERIFY(s.length <= 0);
        QVERIFY(s.text.setBytes(QByteArray(32757, 'x')));
        QVERIFY(s.write());
        QCOMPARE(s.length, 32767);

        DistributeFileCommand f;
        f.fileIds.assign(10000, 1);
        QVERIFY(!f.write());
        QVERIFY(!f.data);

        BasicStringCommand tooLong;
        QVERIFY(!tooLong.text.setText(QString(40000, QLatin1Char('y'))));
        QVERIFY(!tooLong.write());
        QVERIFY(!tooLong.data);

        DistributeAskCommand ask;
        ask.identities = {1, 2};
        ask.firstPieces = {1};
        ask.lastPieces = {1, 2};
        QVERIFY(!ask.write());
        QVERIFY(!ask.data);
    }

    void blockMovesToFrameRecord()
    {
        BasicIntCommand c;
        c.head.type = 85;
        c.value = 3;
        QVERIFY(c.write());
        std::unique_ptr<FrameRecord> copy(FrameRecord::copyOf(c));
        QVERIFY(copy);
        QVERIFY(c.data);
        std::unique_ptr<FrameRecord> moved(FrameRecord::takeFrom(c));
        QVERIFY(moved);
        QVERIFY(!c.data);
        QCOMPARE(c.length, 0);
        for (const auto &r : {copy.get(), moved.get()})
            QCOMPARE(QByteArray(reinterpret_cast<char *>(r->data), r->length).toHex(),
                     QByteArray("000000550000000000000003"));
        QVERIFY(!FrameRecord::takeFrom(c));
        BasicStringCommand unsendable;
        unsendable.text.setBytes(QByteArray(32767, 'x'));
        QVERIFY(!unsendable.write());
        QVERIFY(!FrameRecord::takeFrom(unsendable));
        QVERIFY(!FrameRecord::copyOf(unsendable));
    }
};

QTEST_APPLESS_MAIN(tst_BasicCommand)
#include "tst_BasicCommand.moc"
