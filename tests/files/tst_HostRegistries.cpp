#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileLinkConst.h"
#include "files/link/FtpHostWorker.h"
#include "files/link/HostDownloadContext.h"
#include "files/link/HostFileContext.h"
#include "files/link/HostUploadContext.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// A published file with a complete sidecar, as the writers of published files store it.
QString publish(const QString &root, const QString &sub, const QString &name)
{
    DownloadResumeRecord record(root, sub, name);
    QDir().mkpath(QFileInfo(record.dataPath()).absolutePath());
    QFile f(record.dataPath());
    if (!f.open(QIODevice::WriteOnly) || f.write("hello") != 5)
        return QString();
    record.totalSize = record.offset = 5;
    return record.save() ? record.dataPath() : QString();
}
} // namespace

class tst_HostRegistries : public QObject
{
    Q_OBJECT

private slots:
    void sixUploadsFiveAdmitted()
    {
        HostUploadContext uploads;
        for (int channel = 0; channel < 5; ++channel)
            QVERIFY(uploads.admit(channel, 1, channel + 1));
        QVERIFY(!uploads.admit(5, 1, 6));
        QCOMPARE(uploads.waitingCount(), 1);
        QVERIFY(!uploads.admit(5, 1, 6)); // still full
        QVERIFY(!uploads.admit(6, 1, 7)); // behind the sixth
        uploads.release(2);
        QVERIFY(!uploads.admit(6, 1, 7)); // not at the front
        QVERIFY(uploads.admit(5, 1, 6));
        QVERIFY(uploads.admit(5, 1, 6)); // admitted stays admitted
        QCOMPARE(uploads.activeCount(), 5);
        uploads.release(6);
        QCOMPARE(uploads.waitingCount(), 0);
    }

    void restrictedRunsOneSeatAtATime()
    {
        HostUploadContext uploads;
        uploads.registerSeat(2, 1);
        uploads.registerSeat(2, 2);
        uploads.configureSeats(42);
        QCOMPARE(uploads.uploadBatch(), qint64(42));
        uploads.restrictSeats(true);
        QCOMPARE(int(uploads.activeCell(2, 1)), 255);
        QVERIFY(!uploads.admit(1, 2, 1));
        QVERIFY(!uploads.admit(2, 0, 0)); // no seat: never while restricted
        QCOMPARE(uploads.waitingCount(), 0);
        uploads.markSeat(2, 1, false);
        QVERIFY(uploads.admit(1, 2, 1));
        uploads.markSeat(2, 2, false);
        QVERIFY(!uploads.admit(2, 2, 2)); // one at a time
        uploads.pause(1);
        QCOMPARE(uploads.waitingCount(), 1);
        QVERIFY(uploads.admit(1, 2, 1)); // the paused channel is at the front
        uploads.restoreSeats();
        QVERIFY(!uploads.isRestricted());
        QCOMPARE(int(uploads.activeCell(2, 1)), 1);
        uploads.clearSeats();
        QCOMPARE(int(uploads.registeredCell(2, 1)), 0);
        QCOMPARE(uploads.uploadBatch(), qint64(0));
    }

    void seatCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("cell");
        QTest::newRow("1,1") << 1 << 1 << 0;
        QTest::newRow("3,7") << 3 << 7 << 26;
        QTest::newRow("10,10") << 10 << 10 << 99;
        QTest::newRow("11,12 clamped") << 11 << 12 << 99;
        QTest::newRow("0,5 no cell") << 0 << 5 << -1;
        QTest::newRow("-3,5 no cell") << -3 << 5 << -1;
    }
    void seatCells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, cell);
        QCOMPARE(HostUploadContext::cellOf(row, column), cell);
    }

    void fiveDownloadsPerFolder()
    {
        HostDownloadContext downloads;
        const auto address = [](int i) { return QStringLiteral("10.0.0.%1").arg(i); };
        for (int i = 0; i < 5; ++i)
            QVERIFY(downloads.tryAcquire(QString(), i, address(i), false));
        QVERIFY(!downloads.tryAcquire(QString(), 5, address(5), false));
        QVERIFY(downloads.isWaitedFor(QString()));
        QVERIFY(downloads.tryAcquire(QStringLiteral("Team"), 6, address(6), false));
        QVERIFY(!downloads.isWaitedFor(QStringLiteral("Team")));
        downloads.release(QString(), address(0));
        QVERIFY(downloads.tryAcquire(QString(), 5, address(5), false));
        QVERIFY(!downloads.isWaitedFor(QString()));
        for (int i = 1; i <= 5; ++i)
            downloads.release(QString(), address(i));
        QCOMPARE(downloads.inUse(QString()), 0);
    }

    // One address holds its share of a folder's slots and no more, whatever is free: a linked
    // seat's address two, any other one. Its further request waits, and takes the slot its own
    // download gives back.
    void oneAddressHoldsItsShare_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("share");
        QTest::newRow("another address: one slot") << false << 1;
        QTest::newRow("a linked seat: two slots") << true << 2;
    }
    void oneAddressHoldsItsShare()
    {
        QFETCH(bool, linked);
        QFETCH(int, share);
        HostDownloadContext downloads;
        const QString folder = QStringLiteral("Announcement");
        const QString address = QStringLiteral("10.0.0.9");
        for (int i = 0; i < share; ++i)
            QVERIFY(downloads.tryAcquire(folder, i, address, linked));
        QVERIFY(!downloads.tryAcquire(folder, share, address, linked));
        QCOMPARE(downloads.heldBy(folder, address), share);
        QVERIFY(downloads.isWaitedFor(folder));
        // Another address still finds the rest free.
        QVERIFY(downloads.tryAcquire(folder, 10, QStringLiteral("10.0.0.10"), false));
        downloads.release(folder, address);
        QVERIFY(downloads.tryAcquire(folder, share, address, linked));
        QVERIFY(!downloads.isWaitedFor(folder));
        QCOMPARE(downloads.inUse(folder), share + 1);
    }

    // A linked seat's request that waits for a folder comes before other addresses' requests;
    // one that only its own share holds back does not hold them up.
    void linkedSeatsWaitFirst()
    {
        HostDownloadContext downloads;
        const QString folder = QStringLiteral("Announcement");
        const auto other = [](int i) { return QStringLiteral("10.0.1.%1").arg(i); };
        const QString seat = QStringLiteral("10.0.0.1");
        for (int i = 0; i < 5; ++i)
            QVERIFY(downloads.tryAcquire(folder, i, other(i), false));
        QVERIFY(!downloads.tryAcquire(folder, 20, seat, true));
        downloads.release(folder, other(0));
        QVERIFY(!downloads.tryAcquire(folder, 21, other(21), false));
        QVERIFY(downloads.tryAcquire(folder, 20, seat, true));

        // The seat holds its two; its third request waits for one of its own.
        downloads.release(folder, other(1));
        QVERIFY(downloads.tryAcquire(folder, 22, seat, true));
        QVERIFY(!downloads.tryAcquire(folder, 23, seat, true));
        downloads.release(folder, other(2));
        QVERIFY(downloads.tryAcquire(folder, 21, other(21), false));

        // A request that stops waiting is no longer counted.
        downloads.stopWaiting(23);
        QVERIFY(!downloads.isWaitedFor(folder));
    }

    // Connection threads take and give back slots at the same time: a folder never has more than
    // five downloads, and every slot comes back.
    void downloadSlotsFromSeveralThreads()
    {
        HostDownloadContext downloads;
        const QStringList folders{QString(), QStringLiteral("Team"), QStringLiteral("Announcement")};
        std::atomic<int> holding[3] = {{0}, {0}, {0}};
        std::atomic<int> most{0};
        std::atomic<int> taken{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 2000; ++round) {
                    const int f = (t + round) % 3;
                    const QString address = QStringLiteral("10.0.0.%1").arg(t);
                    if (!downloads.tryAcquire(folders[f], t, address, false))
                        continue;
                    const int now = ++holding[f];
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    ++taken;
                    --holding[f];
                    downloads.release(folders[f], address);
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(taken.load() > 0);
        QVERIFY2(most.load() <= FileLink::DownloadsPerFolder, qPrintable(QString::number(most.load())));
        for (const QString &folder : folders)
            QCOMPARE(downloads.inUse(folder), 0);
    }

    void fileRegistry()
    {
        QTemporaryDir dir;
        const QString complete = publish(dir.path(), QStringLiteral("Team"), QStringLiteral("chart"));
        QVERIFY(!complete.isEmpty());
        HostFileContext files;
        HostFileContext::Entry entry;

        QVERIFY(!files.claim(complete, entry)); // no transfer uses it: delete at once
        QCOMPARE(files.entryCount(), 0);

        QVERIFY(files.openDownload(complete, entry));
        QVERIFY(files.openDownload(complete, entry));
        QCOMPARE(entry->users.load(), 2u);
        HostFileContext::Entry claimed;
        QVERIFY(files.claim(complete, claimed));
        QVERIFY(!files.claim(complete, claimed)); // once
        QVERIFY(entry->claimed.load()); // the running transfers see it
        QVERIFY(!files.openDownload(complete, entry));
        QVERIFY(!files.openUpload(complete, entry));
        files.closeDownload(complete);
        files.closeDownload(complete);
        QCOMPARE(claimed->users.load(), 0u);
        QCOMPARE(files.entryCount(), 1); // kept for the claimer
        files.unclaim(complete);
        QCOMPARE(files.entryCount(), 0);
        QVERIFY(files.openDownload(complete, entry));
        files.closeDownload(complete);

        // Only files whose sidecar shows them complete are served.
        DownloadResumeRecord partial(dir.path(), QStringLiteral("Team"), QStringLiteral("partial"));
        QFile data(partial.dataPath());
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();
        QVERIFY(!files.openDownload(partial.dataPath(), entry));
        partial.totalSize = 10;
        partial.offset = 4;
        QVERIFY(partial.save());
        QVERIFY(!files.openDownload(partial.dataPath(), entry));
        QVERIFY(!files.openDownload(dir.filePath(QStringLiteral("Team/none")), entry));

        // One writer at a time; the writer's folder is created.
        const QString upload = dir.filePath(QStringLiteral("42/Seat_1_1/r.docx"));
        QVERIFY(files.openUpload(upload, entry));
        QVERIFY(QFileInfo(QFileInfo(upload).path()).isDir());
        QVERIFY(!files.openUpload(upload, entry));
        files.closeUpload(upload);
        QVERIFY(files.openUpload(upload, entry));
        files.closeUpload(upload);
        QCOMPARE(files.entryCount(), 0);
    }

    // A claimer that gives up waiting releases the file while a transfer still holds it: the
    // claim is dropped and the entry goes with its last user, so the file is served again.
    void releaseWhileInUse()
    {
        QTemporaryDir dir;
        const QString path = publish(dir.path(), QStringLiteral("Announcement"), QStringLiteral("k"));
        HostFileContext files;
        HostFileContext::Entry entry;
        HostFileContext::Entry claimed;
        QVERIFY(files.openDownload(path, entry));
        QVERIFY(files.claim(path, claimed));
        files.unclaim(path);
        QVERIFY(!entry->claimed.load());
        files.closeDownload(path);
        QCOMPARE(files.entryCount(), 0);
        QVERIFY(files.openDownload(path, entry));
        files.closeDownload(path);
    }

    void eventRingDropsTheHundredth()
    {
        QTemporaryDir dir;
        FtpHostWorker host(QStringLiteral("127.0.0.1"), 0, dir.filePath(QStringLiteral("p")),
                           dir.filePath(QStringLiteral("c")), QStringLiteral("Seat_%1_%2"));
        for (quint32 i = 1; i <= 99; ++i)
            QCOMPARE(host.uploadStarted(1, 1, 42, "a", "a", "", "", 2, 0, 10), i);
        QCOMPARE(host.uploadStarted(1, 1, 42, "a", "a", "", "", 2, 0, 10), 0u);
        std::unique_ptr<UploadEvent> first(host.events().pop());
        QCOMPARE(first->uploadId, 1u);
        QCOMPARE(first->identity, qint64(42));
        // The counter moved on past the dropped event.
        QCOMPARE(host.uploadStarted(1, 2, 42, "b", "b1", "", "", 2, 0, 10), 101u);

        QSignalSpy spy(&host, &FtpHostWorker::uploadProgressed);
        host.uploadProgress(7, 252, 1280);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUInt(), 7u);
        QCOMPARE(int(qvariant_cast<char>(spy.at(0).at(1))), -4);
    }

    void listensFromStartAndStops()
    {
        QTemporaryDir dir;
        FtpHostWorker host(QStringLiteral("127.0.0.1"), 0, dir.filePath(QStringLiteral("p")),
                           dir.filePath(QStringLiteral("c")), QStringLiteral("Seat_%1_%2"));
        // Taken in on this thread: the host announces itself from its own.
        QList<QPair<int, quint16>> launched;
        connect(&host, &FtpHostWorker::launched, this,
                [&launched](int run, ushort port) { launched.append({run, quint16(port)}); }, Qt::QueuedConnection);
        host.startHost(3);
        QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, 10000);
        QCOMPARE(launched.at(0).first, 3);
        QVERIFY(host.port() > 0);
        QCOMPARE(launched.at(0).second, host.port());
        host.stopHost();
        QCOMPARE(host.port(), quint16(0));
        QVERIFY(!host.isRunning());
    }
};

QTEST_MAIN(tst_HostRegistries)
#include "tst_HostRegistries.moc"
