// The teacher's file distribution activity against a running central session: its file list, its
// target seats, the commands each seat's activity box receives, the upload seat table, and the
// pictures the screen tools and the whiteboard hand in.
#include "CentralSessionFixture.h"

#include "app/SessionPictureActivities.h"
#include "app/WhiteboardActivities.h"
#include "board/tools/ScreenToolPictures.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "files/distribute/central/DistributeItem_VModel.h"
#include "classroom/central/distribution/FileDistributeModule.h"
#include "files/link/FileLinkConst.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/WireConst.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// One command as a seat would receive it from its activity box.
struct Sent
{
    quint32 code = 0;
    quint32 number = 0;
    qint32 value = 0;           // the value of 70, the stage of 51
    QList<quint32> fileIds;
};

QList<Sent> drain(CentralSeat_VModel *tile)
{
    QList<Sent> out;
    while (BasicCommand *c = tile->vorelind().take()) {
        Sent s;
        s.code = c->head.type;
        s.number = c->head.number;
        if (auto *i = dynamic_cast<BasicIntCommand *>(c))
            s.value = i->value;
        if (auto *st = dynamic_cast<DistributeStageCommand *>(c))
            s.value = st->stage;
        if (auto *f = dynamic_cast<DistributeFileCommand *>(c)) {
            for (quint32 id : f->fileIds)
                s.fileIds << id;
        }
        out << s;
    }
    return out;
}

// The commands of one code, in sending order.
QList<Sent> only(const QList<Sent> &sent, quint32 code)
{
    QList<Sent> out;
    for (const Sent &s : sent) {
        if (s.code == code)
            out << s;
    }
    return out;
}

QList<quint32> codes(const QList<Sent> &sent)
{
    QList<quint32> out;
    for (const Sent &s : sent)
        out << s.code;
    return out;
}

QString place(const CentralSeat_VModel *tile)
{
    return QStringLiteral("%1-%2").arg(tile->row()).arg(tile->column());
}

// While it lives, the test thread cannot read past file permissions even as root: the two
// capabilities that override them are dropped from its effective set (and raised again after).
struct ReadOverrideDropped
{
    ReadOverrideDropped()
    {
        if (syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved, sizeof lowered);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        dropped = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~ReadOverrideDropped()
    {
        if (dropped)
            syscall(SYS_capset, &header, saved);
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

} // namespace

class tst_FileDistributeModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<CentralSession> s;
    QList<CentralSeat_VModel *> tiles;
    std::unique_ptr<QTemporaryDir> dir;
    bool ownNetns = false;

    FileDistributeModule &module() { return s->distribution; }

    // A session whose seats sit at these places, all online, their activity boxes open as a
    // linked seat's are.
    void seat(const QList<QPair<int, int>> &places)
    {
        tiles = s->seat(places);
        // Linked seats, as a round meets them: a seat without a link holds none of the files.
        int link = 0;
        for (CentralSeat_VModel *tile : qAsConst(tiles)) {
            tile->setOnline(true);
            tile->context().open(++link);
            tile->direct().open(link);
            tile->vorelind().open();
        }
        QVERIFY(s->seatHost.start(QStringLiteral("127.0.0.1"), 10, 10, &s->env.log, &s->netHost));
    }
    QString write(const QString &name, int size)
    {
        const QString path = dir->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QByteArray(size, 'd')) != size)
            return QString();
        return path;
    }
    QStringList names() const
    {
        QStringList out;
        for (DistributeFile_VModel *file : s->distribution.fileList())
            out << file->fileName();
        return out;
    }
    QStringList targetPlaces() const
    {
        QStringList out;
        for (CentralSeat_VModel *tile : s->distribution.seatList())
            out << place(tile);
        return out;
    }
    // Enters with two files and begins a round.
    void beginWithTwoFiles()
    {
        module().enter(true);
        module().fileAppend(write(QStringLiteral("a.txt"), 3000));
        module().fileAppend(write(QStringLiteral("b.txt"), 1280));
        QCOMPARE(module().fileCount(), 2);
        module().begin();
        QVERIFY(module().started());
    }

private slots:
    void initTestCase() { ownNetns = PrivateNetns::enter(); }
    void init()
    {
        s = std::make_unique<CentralSession>();
        dir = std::make_unique<QTemporaryDir>();
        tiles.clear();
    }
    void cleanup()
    {
        s->seatHost.stop();
        s->roster.clearSeats();
        s.reset();
        dir.reset();
    }

    // What may join the list: at most five files, each once however it is named, and only
    // regular files that can be read and are not empty.
    void fileAppend_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("sixth file ignored") << QStringList{"plain 1.txt", "plain 2.txt", "plain 3.txt", "plain 4.txt",
                                                           "plain 5.txt", "plain 6.txt"}
                                            << QStringList{"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"};
        QTest::newRow("address and plain path kept once") << QStringList{"url a.txt", "plain a.txt"}
                                                          << QStringList{"a.txt"};
        QTest::newRow("plain path and address kept once") << QStringList{"plain a.txt", "url a.txt"}
                                                          << QStringList{"a.txt"};
        QTest::newRow("same path twice") << QStringList{"plain a.txt", "plain a.txt", "plain b.txt"}
                                         << QStringList{"a.txt", "b.txt"};
        QTest::newRow("encoded address") << QStringList{"url 作业 一.txt"} << QStringList{"作业 一.txt"};
        QTest::newRow("link followed to its file, kept once") << QStringList{"link a.txt", "plain a.txt"}
                                                              << QStringList{"a.txt"};
        QTest::newRow("empty file dropped") << QStringList{"empty z.txt", "plain a.txt"} << QStringList{"a.txt"};
        QTest::newRow("unreadable file dropped") << QStringList{"unreadable u.txt", "plain a.txt"}
                                                 << QStringList{"a.txt"};
        QTest::newRow("folder dropped") << QStringList{"folder d"} << QStringList{};
        QTest::newRow("pipe dropped without waiting") << QStringList{"fifo p"} << QStringList{};
        QTest::newRow("dangling link dropped") << QStringList{"dangling l"} << QStringList{};
        QTest::newRow("missing file dropped") << QStringList{"missing m.txt", "plain a.txt"} << QStringList{"a.txt"};
        QTest::newRow("other address scheme dropped") << QStringList{"http a.txt"} << QStringList{};
    }
    void fileAppend()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, kept);
        seat({{1, 1}});
        module().enter(true);
        QSignalSpy filesChanged(&module(), &FileDistributeModule::filesChanged);
        for (const QString &step : given) {
            const QString kind = step.section(QLatin1Char(' '), 0, 0);
            const QString name = step.section(QLatin1Char(' '), 1);
            const QString path = dir->filePath(name);
            if (kind == QLatin1String("plain")) {
                module().fileAppend(QFileInfo::exists(path) ? path : write(name, 2000));
            } else if (kind == QLatin1String("url") || kind == QLatin1String("http")) {
                if (!QFileInfo::exists(path))
                    write(name, 2000);
                const QUrl url = kind == QLatin1String("url") ? QUrl::fromLocalFile(path)
                                                             : QUrl(QStringLiteral("http://127.0.0.1") + path);
                module().fileAppend(url.toString(QUrl::FullyEncoded));
            } else if (kind == QLatin1String("link")) {
                const QString target = write(name, 2000);
                const QString link = dir->filePath(QStringLiteral("link-to-") + name);
                QVERIFY(QFile::link(target, link));
                module().fileAppend(link);
            } else if (kind == QLatin1String("empty")) {
                module().fileAppend(write(name, 0));
            } else if (kind == QLatin1String("unreadable")) {
                const QString file = write(name, 2000);
                QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
                ReadOverrideDropped noOverride;
                QVERIFY(noOverride.dropped || geteuid() != 0);
                module().fileAppend(file);
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path));
                module().fileAppend(path);
            } else if (kind == QLatin1String("fifo")) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
                module().fileAppend(path);
            } else if (kind == QLatin1String("dangling")) {
                QVERIFY(QFile::link(dir->filePath(QStringLiteral("gone")), path));
                module().fileAppend(path);
            } else if (kind == QLatin1String("missing")) {
                module().fileAppend(path);
            }
        }
        QCOMPARE(names(), kept);
        QCOMPARE(module().fileCount(), kept.size());
        QCOMPARE(module().files().size(), kept.size());
        QCOMPARE(filesChanged.count(), kept.size());
        QCOMPARE(module().fileMaxCount(), 5);
        // Every file has its own identity, its place in the order of adding and the real path.
        QSet<uint> identities;
        int order = 0;
        for (DistributeFile_VModel *file : module().fileList()) {
            QVERIFY(file->identity() != 0);
            identities.insert(file->identity());
            QCOMPARE(file->order(), order++);
            QCOMPARE(file->fileFullPath(), QFileInfo(dir->filePath(file->fileName())).canonicalFilePath());
        }
        QCOMPARE(identities.size(), kept.size());
    }

    // Removing and clearing: not while a round runs; the hashing of a removed file stops.
    void fileRemoveAndClear()
    {
        seat({{1, 1}});
        module().enter(true);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            module().fileAppend(write(QString::fromLatin1(name), 64 * 1024));
        const QList<DistributeFile_VModel *> files = module().fileList();
        QCOMPARE(files.size(), 3);
        module().fileRemove(files.at(1)->identity());
        QCOMPARE(names(), (QStringList{"a.txt", "c.txt"}));
        module().fileRemove(12345678);
        QCOMPARE(module().fileCount(), 2);

        module().begin();
        module().fileRemove(files.at(0)->identity());
        module().fileClear();
        module().fileAppend(write(QStringLiteral("d.txt"), 10));
        QCOMPARE(names(), (QStringList{"a.txt", "c.txt"}));
        module().end();

        module().fileClear();
        QCOMPARE(module().fileCount(), 0);
        // Numbering starts again after a clear.
        module().fileAppend(write(QStringLiteral("e.txt"), 10));
        QCOMPARE(module().fileList().first()->order(), 0);
    }

    // The targets: every seat of the roster when none is selected on the seat map, else the
    // selected ones; sorted by row, then column.
    void targets_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none selected -> all") << QStringList{} << QStringList{"1-1", "1-3", "2-1", "2-2", "3-1"};
        QTest::newRow("two selected -> those two") << QStringList{"3-1", "1-3"} << QStringList{"1-3", "3-1"};
        QTest::newRow("one selected") << QStringList{"2-2"} << QStringList{"2-2"};
    }
    void targets()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, expected);
        seat({{2, 2}, {1, 3}, {3, 1}, {1, 1}, {2, 1}});
        // Every seat still shows its row of an earlier round.
        for (CentralSeat_VModel *tile : qAsConst(tiles)) {
            tile->setSelected(selected.contains(place(tile)));
            tile->insertDistributeItem(9, new DistributeItem_VModel);
        }
        QSignalSpy seatsChanged(&module(), &FileDistributeModule::distributeSeatsChanged);
        module().enter(true);
        QCOMPARE(targetPlaces(), expected);
        QCOMPARE(module().totalCount(), expected.size());
        QCOMPARE(module().distributeSeats().size(), expected.size());
        QCOMPARE(module().completedCount(), 0);
        QCOMPARE(seatsChanged.count(), 1);
        // The targets' old rows are gone; the other seats keep theirs.
        for (CentralSeat_VModel *tile : qAsConst(tiles))
            QCOMPARE(tile->distributeItems().size(), expected.contains(place(tile)) ? 0 : 1);

        // A new choice counts at the next refresh, and not while a round runs.
        for (CentralSeat_VModel *tile : qAsConst(tiles))
            tile->setSelected(place(tile) == QLatin1String("2-1"));
        module().fileAppend(write(QStringLiteral("a.txt"), 100));
        module().begin();
        module().reload();
        QCOMPARE(targetPlaces(), expected);
        module().end();
        module().reload();
        QCOMPARE(targetPlaces(), QStringList{"2-1"});
    }

    // A round: 71 with the files to every target under the activity's number, the driver given
    // files, seats and number, uploads paused; the end sends 70 (kind 5) and lifts the pause. The
    // next round of the same showing runs under a new number.
    void roundsSendTheirCommands()
    {
        seat({{1, 1}, {1, 2}, {2, 1}});
        tiles.at(2)->setSelected(false);
        tiles.at(0)->setSelected(true);
        tiles.at(1)->setSelected(true);
        beginWithTwoFiles();
        const quint32 first = quint32(s->seatHost.vorelindNumber());
        QCOMPARE(s->seatHost.vorelindKind(), int(WireConst::KindFileDistribute));
        QList<quint32> identities;
        for (DistributeFile_VModel *file : module().fileList())
            identities << file->identity();
        std::sort(identities.begin(), identities.end());

        // The file list goes first, then the driver's opening of the round (51, stage 1), all
        // under the activity's number; the driver keeps a row per file on every target.
        for (int i = 0; i < 2; ++i) {
            const QList<Sent> sent = drain(tiles.at(i));
            QVERIFY(codes(sent).size() >= 2);
            QCOMPARE(codes(sent).mid(0, 2), (QList<quint32>{WireConst::DistributeFiles, WireConst::DistributeStage}));
            QCOMPARE(sent.at(0).number, first);
            QCOMPARE(sent.at(0).fileIds, identities);
            QCOMPARE(sent.at(1).value, 1);
            QCOMPARE(sent.at(1).number, first);
            QCOMPARE(tiles.at(i)->distributeItems().size(), 2);
        }
        QVERIFY(drain(tiles.at(2)).isEmpty());
        QVERIFY(tiles.at(2)->distributeItems().isEmpty());
        QCOMPARE(s->sender.sessionId(), first);
        QVERIFY(s->sender.stage() != 0);

        HostUploadContext &uploads = s->files.uploadContext();
        QVERIFY(uploads.isRestricted());
        QCOMPARE(uploads.activeCell(1, 1), FileLink::SeatPaused);
        QCOMPARE(uploads.activeCell(1, 2), FileLink::SeatPaused);
        QCOMPARE(uploads.activeCell(2, 1), quint8(0));
        // From the compensation stage on (here: the multicast stopped early once every file is
        // hashed) the targets may upload again.
        for (DistributeFile_VModel *file : module().fileList())
            QTRY_VERIFY(file->hashFinished());
        s->sender.finishIssue();
        QCOMPARE(s->sender.stage(), 3);
        QCOMPARE(uploads.activeCell(1, 1), FileLink::SeatMayUpload);
        QCOMPARE(uploads.activeCell(1, 2), FileLink::SeatMayUpload);

        module().end();
        QVERIFY(!module().started());
        QVERIFY(module().displayed());
        QCOMPARE(s->seatHost.vorelindKind(), int(WireConst::KindFileDistribute));
        QVERIFY(!uploads.isRestricted());
        // The driver's end of the round (51, stage 0), then the activity's 70 with kind 5.
        for (int i = 0; i < 2; ++i) {
            const QList<Sent> sent = drain(tiles.at(i));
            QVERIFY(sent.size() >= 2);
            QCOMPARE(sent.last().code, quint32(WireConst::VorelindFinish));
            QCOMPARE(sent.last().value, int(WireConst::KindFileDistribute));
            QCOMPARE(sent.last().number, first);
            QCOMPARE(sent.at(sent.size() - 2).code, quint32(WireConst::DistributeStage));
            QCOMPARE(sent.at(sent.size() - 2).value, 0);
            QCOMPARE(only(sent, WireConst::VorelindFinish).size(), 1);
        }
        QCOMPARE(s->sender.stage(), 0);
        QCOMPARE(s->videoSync.calls.last(), QStringLiteral("stop"));

        module().begin();
        const quint32 second = quint32(s->seatHost.vorelindNumber());
        QVERIFY(second > first);
        for (int i = 0; i < 2; ++i) {
            const QList<Sent> sent = only(drain(tiles.at(i)), WireConst::DistributeFiles);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().number, second);
            QCOMPARE(sent.first().fileIds, identities);
        }
        QCOMPARE(s->sender.sessionId(), second);
        module().end();
    }

    // The calls that only count in one state do nothing outside it.
    void refusals()
    {
        seat({{1, 1}});
        module().begin();
        QVERIFY(!module().started());
        // A running vote keeps the distribution out.
        s->seatHost.beginVorelind(WireConst::KindVote);
        module().enter(true);
        QVERIFY(!module().displayed());
        s->seatHost.endVorelind();
        module().enter(false);
        QVERIFY(module().displayed());
        QVERIFY(!module().checkToFinish());
        QVERIFY(module().offLineToFinish());
        // No round without a file; end and videoSync without a round do nothing.
        module().begin();
        QVERIFY(!module().started());
        QVERIFY(drain(tiles.at(0)).isEmpty());
        module().end();
        module().videoSync(1);
        QVERIFY(drain(tiles.at(0)).isEmpty());
        QVERIFY(s->videoSync.calls.isEmpty());
        // A second enter while shown is refused.
        const int number = s->seatHost.vorelindNumber();
        module().enter(true);
        QCOMPARE(s->seatHost.vorelindNumber(), number);
        QVERIFY(!module().checkToFinish());
        module().leave();
        QVERIFY(!module().displayed());
        QCOMPARE(s->seatHost.vorelindKind(), int(WireConst::KindNone));

        // Without a running session nothing is entered.
        s->seatHost.stop();
        module().enter(true);
        QVERIFY(!module().displayed());
    }

    // Leaving during a round ends the round first (70, kind 5, to every target), then releases
    // the activity and empties the lists.
    void leaveDuringRound()
    {
        seat({{1, 1}, {2, 3}});
        beginWithTwoFiles();
        const quint32 number = quint32(s->seatHost.vorelindNumber());
        for (CentralSeat_VModel *tile : qAsConst(tiles))
            drain(tile);
        QSignalSpy displayed(&module(), &FileDistributeModule::displayedChanged);
        module().leave();
        for (CentralSeat_VModel *tile : qAsConst(tiles)) {
            const QList<Sent> sent = drain(tile);
            QCOMPARE(codes(sent), (QList<quint32>{WireConst::DistributeStage, WireConst::VorelindFinish}));
            QCOMPARE(sent.first().value, 0);
            QCOMPARE(sent.last().value, int(WireConst::KindFileDistribute));
            QCOMPARE(sent.last().number, number);
        }
        QVERIFY(!module().started());
        QVERIFY(!module().displayed());
        QCOMPARE(displayed.count(), 1);
        QCOMPARE(s->seatHost.vorelindKind(), int(WireConst::KindNone));
        QCOMPARE(module().fileCount(), 0);
        QVERIFY(module().distributeSeats().isEmpty());
        QVERIFY(!s->files.uploadContext().isRestricted());
        QCOMPARE(s->sender.stage(), 0);
    }

    // Seats report through their links that they hold every file: the driver counts them and,
    // with checkToFinish on, ends the round by itself, which ends the activity's round (70) and
    // lifts the upload pause. An offline seat counts as done only with offLineToFinish on; with
    // checkToFinish off the round stays open. Once left, the driver's reports reach the module
    // no more.
    void roundEndsByItself_data()
    {
        QTest::addColumn<bool>("checkToFinish");
        QTest::addColumn<bool>("secondOffline");
        QTest::addColumn<bool>("offLineToFinish");
        QTest::addColumn<bool>("ends");
        QTest::newRow("every seat complete -> ends") << true << false << true << true;
        QTest::newRow("keep the activity -> stays open") << false << false << true << false;
        QTest::newRow("offline seat, offline counts -> ends") << true << true << true << true;
        QTest::newRow("offline seat, offline does not count -> stays open") << true << true << false << false;
    }
    void roundEndsByItself()
    {
        QFETCH(bool, checkToFinish);
        QFETCH(bool, secondOffline);
        QFETCH(bool, offLineToFinish);
        QFETCH(bool, ends);
        seat({{1, 1}, {1, 2}});
        beginWithTwoFiles();
        module().changeCheckToFinish(checkToFinish);
        module().changeOffLineToFinish(offLineToFinish);
        tiles.at(1)->setOnline(!secondOffline);
        for (DistributeFile_VModel *file : module().fileList())
            QTRY_VERIFY(file->hashFinished());
        s->sender.finishIssue();
        QCOMPARE(s->sender.stage(), 3);
        const quint32 number = quint32(s->seatHost.vorelindNumber());
        for (CentralSeat_VModel *tile : qAsConst(tiles))
            drain(tile);

        QSignalSpy completed(&module(), &FileDistributeModule::completedCountChanged);
        const int reporting = secondOffline ? 1 : 2;
        for (int i = 0; i < reporting; ++i) {
            for (DistributeFile_VModel *file : module().fileList()) {
                DistributeProgressCommand report;
                report.head.type = WireConst::DistributeProgress;
                report.head.number = number;
                report.fileId = file->identity();
                report.progress = file->issueStockCount();
                tiles.at(i)->context().recordProgress(report);
            }
        }
        s->service.dispatch();
        QCOMPARE(module().completedCount(), reporting);
        QVERIFY(completed.count() >= 1);
        QCOMPARE(module().started(), !ends);
        QCOMPARE(s->files.uploadContext().isRestricted(), !ends);
        const QList<Sent> finish = only(drain(tiles.at(0)), WireConst::VorelindFinish);
        QCOMPARE(finish.size(), ends ? 1 : 0);
        if (ends) {
            QCOMPARE(finish.first().value, int(WireConst::KindFileDistribute));
            QCOMPARE(finish.first().number, number);
            QVERIFY(module().displayed());
        }

        module().leave();
        emit s->sender.completedCountChanged(7);
        QVERIFY(module().completedCount() != 7);
    }

    // A distributed video played in sync keeps the round open: checkToFinish goes off (and can
    // be turned on again); the video part gets the file's path, identity and the targets.
    void videoSyncTurnsCheckToFinishOff()
    {
        seat({{1, 1}, {1, 2}});
        module().enter(true);
        const QString video = write(QStringLiteral("lesson.mp4"), 5000);
        module().fileAppend(video);
        module().begin();
        const uint identity = module().fileList().first()->identity();
        QSignalSpy checkChanged(&module(), &FileDistributeModule::checkToFinishChanged);
        module().videoSync(identity + 1);
        QVERIFY(s->videoSync.calls.isEmpty());
        QVERIFY(module().checkToFinish());

        module().videoSync(identity);
        QVERIFY(!module().checkToFinish());
        QVERIFY(s->sender.recheck());
        QCOMPARE(checkChanged.count(), 1);
        QCOMPARE(s->videoSync.calls,
                 QStringList{QStringLiteral("open %1 %2 2").arg(QFileInfo(video).canonicalFilePath()).arg(identity)});
        QCOMPARE(s->videoSync.identity(), identity);

        s->sender.setRecheck(false);
        QVERIFY(module().changeCheckToFinish(true));
        QVERIFY(module().checkToFinish());
        QVERIFY(s->sender.recheck());
        QVERIFY(!module().changeCheckToFinish(true));
        QCOMPARE(checkChanged.count(), 2);

        QSignalSpy offLineChanged(&module(), &FileDistributeModule::offLineToFinishChanged);
        QVERIFY(!module().changeOffLineToFinish(true));
        QVERIFY(module().changeOffLineToFinish(false));
        QVERIFY(!module().offLineToFinish());
        QCOMPARE(offLineChanged.count(), 1);

        module().end();
        QCOMPARE(s->videoSync.identity(), 0u);
    }

    // Stopping the session ends the round; the session's tiles go with it and the target list
    // lets go of them. A session started later clears the running kind: the view still closes.
    void sessionStopEndsTheRound()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        QVERIFY(s->chooseCard());
        CentralTeamDBModel team;
        team.setId(7);
        team.setName(QStringLiteral("Class 3"));
        team.setRowCount(1);
        team.setColumnCount(2);
        team.setMemberCount(2);
        QVERIFY(s->service.start({CentralTestEnv::tile(1, 1), CentralTestEnv::tile(1, 2)}, &team, QString()));
        module().enter(true);
        module().fileAppend(write(QStringLiteral("a.txt"), 3000));
        module().begin();
        QVERIFY(module().started());
        QCOMPARE(module().seatList().size(), 2);

        s->service.stop();
        QVERIFY(!module().started());
        QCOMPARE(s->sender.stage(), 0);
        QVERIFY(!s->files.uploadContext().isRestricted());
        QVERIFY(module().distributeSeats().isEmpty());
        QVERIFY(module().seatList().isEmpty());

        QVERIFY(s->service.start({CentralTestEnv::tile(1, 1)}, &team, QString()));
        QVERIFY(!module().displayed());
        QSignalSpy displayed(&module(), &FileDistributeModule::displayedChanged);
        module().leave();
        QCOMPARE(displayed.count(), 1);
        QCOMPARE(module().fileCount(), 0);
        module().enter(true);
        QVERIFY(module().displayed());
        QCOMPARE(module().seatList().size(), 1);
        s->service.stop();
        PrivateNetns::ip(QStringLiteral("link del ks0"));
    }

    // A picture cut by a screen tool or the whiteboard enters the activity with checkToFinish on
    // when it is not shown, else joins the shown activity as it is.
    void picturesFromTheTools_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("shownBefore");
        QTest::newRow("screen tool, not shown -> entered, finish by itself") << "screen" << false;
        QTest::newRow("screen tool, shown keeping the round") << "screen" << true;
        QTest::newRow("whiteboard, not shown -> entered, finish by itself") << "whiteboard" << false;
        QTest::newRow("whiteboard, shown keeping the round") << "whiteboard" << true;
    }
    void picturesFromTheTools()
    {
        QFETCH(QString, tool);
        QFETCH(bool, shownBefore);
        seat({{1, 1}});
        if (shownBefore) {
            module().enter(false);
            QVERIFY(module().displayed());
        }
        const int number = s->seatHost.vorelindNumber();
        const QString path = dir->filePath(QStringLiteral("ScreenShot_2024.png"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        if (tool == QLatin1String("screen")) {
            SessionPictureActivities activities(&s->seatHost, &module(), &s->responder, &s->vote, &s->trueOrFalse);
            QCOMPARE(ScreenToolPictures::handOver(ScreenToolPictures::Handover::Distribute, picture, 10,
                                                  QUrl::fromLocalFile(path).toString(), QStringLiteral("ScreenShot_"),
                                                  QStringLiteral(".png"), &activities, nullptr),
                     ScreenToolPictures::Outcome::Done);
        } else {
            QVERIFY(picture.save(path));
            WhiteboardActivities activities(&s->seatHost, &s->responder, &s->vote, &s->trueOrFalse, &module());
            activities.distribute(path);
        }
        QVERIFY(module().displayed());
        QCOMPARE(module().checkToFinish(), !shownBefore);
        QCOMPARE(s->seatHost.vorelindNumber(), shownBefore ? number : number + 1);
        QCOMPARE(names(), QStringList{"ScreenShot_2024.png"});
    }
};

QTEST_MAIN(tst_FileDistributeModule)
#include "tst_FileDistributeModule.moc"
