#include "FileBytes.h"
#include "TestDatabase.h"

#include "history/AnnouncementHelper.h"
#include "history/HistoryDBModel.h"
#include "history/LogItem.h"

#include "core/DbSession.h"
#include "files/link/FtpHostWorker.h"

#include <QProcess>
#include <QtTest>

namespace {

QString digestOf(const QString &tool, const QString &path)
{
    QProcess process;
    process.start(tool, {path});
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

struct Store
{
    Store()
        : host(QStringLiteral("127.0.0.1"), 0, db.dir.filePath(QStringLiteral("FtpServer")),
               db.dir.filePath(QStringLiteral("FileCollection")), QStringLiteral("Seat_%1_%2")),
          helper(QStringLiteral("Announcement"))
    {
        helper.setDatabase(db.db);
        helper.setRoot(db.dir.filePath(QStringLiteral("FtpServer")));
        helper.bindHost(&host, db.dir.filePath(QStringLiteral("FtpClient")), 1);
        helper.setTransferWaitBound(50);
    }
    QString path(const QString &key) const { return helper.storeFolder() + QLatin1Char('/') + key; }
    QString metaPath(const QString &key) const { return helper.storeFolder() + QStringLiteral("/FileMeta/") + key; }
    void addBeginEntry(const QString &key, bool cooperation)
    {
        LogItem entry;
        entry.setLogType(1);
        entry.setFileName(key);
        entry.setFileExist(true);
        entry.setCooperation(cooperation);
        DbSession(db.db).insert(entry, nullptr);
    }

    TestDatabase db;
    // The real file host, not started: its registry is what a removal consults.
    FtpHostWorker host;
    AnnouncementHelper helper;
};

} // namespace

class tst_AnnouncementHelper : public QObject
{
    Q_OBJECT

private slots:
    void fileNamedByItsDigests();
    void sameAnnouncementSharesOneFile();
    void readBack_data();
    void readBack();
    void removalFollowsRole_data();
    void removalFollowsRole();
    void busyFileIsKept_data();
    void busyFileIsKept();
    void malformedKeyRemovesNothing_data();
    void malformedKeyRemovesNothing();
};

void tst_AnnouncementHelper::fileNamedByItsDigests()
{
    Store s;
    HistoryDBModel row;
    QVERIFY(s.helper.save(row, QStringLiteral("Notice"), QString::fromUtf8("\xe6\x98\x8e\xe5\xa4\xa9\xe8\x80\x83\xe8\xaf\x95")));
    const QString key = row.content();
    const QString path = s.path(key);
    QCOMPARE(readAll(path), QString::fromUtf8("{\"content\":\"\xe6\x98\x8e\xe5\xa4\xa9\xe8\x80\x83\xe8\xaf\x95\",\"title\":\"Notice\"}").toUtf8());
    const QString md5 = digestOf(QStringLiteral("md5sum"), path);
    const QString sha = digestOf(QStringLiteral("sha256sum"), path);
    QCOMPARE(md5.size(), 32);
    QCOMPARE(key, md5 + sha);

    // The side file marks it complete: both digests, then total and offset, both the byte count.
    const QByteArray meta = readAll(s.metaPath(key));
    const QByteArray size = QByteArray::number(qlonglong(QFileInfo(path).size()), 16).rightJustified(16, '0');
    QCOMPARE(meta.toHex(), (md5 + sha).toLatin1() + size + size);
}

void tst_AnnouncementHelper::sameAnnouncementSharesOneFile()
{
    Store s;
    HistoryDBModel first;
    HistoryDBModel second;
    QVERIFY(s.helper.save(first, QStringLiteral("t"), QStringLiteral("c")));
    // A file of the key is taken as this announcement and not written again.
    QFile file(s.path(first.content()));
    QVERIFY(file.open(QIODevice::Append));
    file.write(" ");
    file.close();
    QVERIFY(s.helper.save(second, QStringLiteral("t"), QStringLiteral("c")));
    QCOMPARE(second.content(), first.content());
    QCOMPARE(readAll(s.path(first.content())), QByteArray("{\"content\":\"c\",\"title\":\"t\"} "));
    QCOMPARE(QDir(s.helper.storeFolder()).entryList(QDir::Files).size(), 1);

    // A side file lost since is written again, or the file host would never offer the file.
    QVERIFY(QFile::remove(s.metaPath(first.content())));
    QVERIFY(s.helper.save(second, QStringLiteral("t"), QStringLiteral("c")));
    QCOMPARE(readAll(s.metaPath(first.content())).size(), 64);
}

void tst_AnnouncementHelper::readBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fileResult");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("rowResult");
    QTest::newRow("both members") << QByteArray("{\"title\":\"a\",\"content\":\"b\"}") << true << "a" << "b" << true;
    QTest::newRow("title missing clears it") << QByteArray("{\"content\":\"b\"}") << true << "" << "b" << false;
    QTest::newRow("not an object leaves both") << QByteArray("[1,2]") << true << "old" << "old" << false;
    QTest::newRow("no file") << QByteArray() << false << "old" << "old" << false;
}

void tst_AnnouncementHelper::readBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fileResult);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(bool, rowResult);
    Store s;
    const QString key = QString(96, QLatin1Char('a'));
    QDir().mkpath(s.helper.storeFolder());
    if (fileResult) {
        QFile file(s.path(key));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString readTitle = QStringLiteral("old");
    QString readContent = QStringLiteral("old");
    QCOMPARE(AnnouncementHelper::readFile(s.path(key), readTitle, readContent), fileResult);
    QCOMPARE(readTitle, title);
    QCOMPARE(readContent, content);

    HistoryDBModel row;
    row.setContent(key);
    QString rowTitle;
    QString rowContent;
    QCOMPARE(s.helper.read(row, rowTitle, rowContent), rowResult);
}

void tst_AnnouncementHelper::removalFollowsRole_data()
{
    QTest::addColumn<bool>("central");
    QTest::addColumn<bool>("usedByCentral");
    QTest::addColumn<bool>("usedBySeat");
    QTest::addColumn<bool>("removed");
    QTest::newRow("central, named by a central Begin entry -> kept") << true << true << false << false;
    QTest::newRow("central, named only by seat entries -> removed") << true << false << true << true;
    QTest::newRow("seat, named by a seat Begin entry -> kept") << false << false << true << false;
    QTest::newRow("seat, named only by central entries -> removed") << false << true << false << true;
}

void tst_AnnouncementHelper::removalFollowsRole()
{
    QFETCH(bool, central);
    QFETCH(bool, usedByCentral);
    QFETCH(bool, usedBySeat);
    QFETCH(bool, removed);
    Store s;
    HistoryDBModel row;
    if (!central)
        s.helper.setRoot(s.db.dir.filePath(QStringLiteral("FtpClient")));
    QVERIFY(s.helper.save(row, QStringLiteral("t"), QStringLiteral("c")));
    const QString key = row.content();
    if (usedByCentral)
        s.addBeginEntry(key, false);
    if (usedBySeat)
        s.addBeginEntry(key, true);

    QCOMPARE(s.helper.removeIfUnused(central, key), removed);
    QCOMPARE(QFile::exists(s.path(key)), !removed);
    QCOMPARE(QFile::exists(s.metaPath(key)), !removed);
    // No transfer held the file: nothing was claimed, nothing is left in the registry.
    QCOMPARE(s.host.fileContext().entryCount(), 0);
}

void tst_AnnouncementHelper::busyFileIsKept_data()
{
    QTest::addColumn<bool>("inTransfer");
    QTest::addColumn<int>("stepsUntilIdle");
    QTest::addColumn<bool>("removed");
    QTest::newRow("no transfer holds it -> removed at once") << false << 0 << true;
    QTest::newRow("transfer ends within the wait -> removed") << true << 2 << true;
    QTest::newRow("transfer outlasts the wait -> kept") << true << 1000000 << false;
}

void tst_AnnouncementHelper::busyFileIsKept()
{
    QFETCH(bool, inTransfer);
    QFETCH(int, stepsUntilIdle);
    QFETCH(bool, removed);
    Store s;
    HistoryDBModel row;
    QVERIFY(s.helper.save(row, QStringLiteral("t"), QStringLiteral("c")));
    const QString path = s.path(row.content());
    HostFileContext &files = s.host.fileContext();
    // A download of the announcement holds it, as a seat's transfer does.
    HostFileContext::Entry download;
    if (inTransfer)
        QVERIFY(files.openDownload(path, download));
    int steps = 0;
    s.helper.setWaitStep([&]() {
        QVERIFY(download->claimed.load()); // the transfer is told to stop
        if (++steps == stepsUntilIdle)
            files.closeDownload(path);
    });
    QCOMPARE(s.helper.removeIfUnused(true, row.content()), removed);
    QCOMPARE(QFile::exists(path), !removed);
    if (inTransfer && !removed) {
        // Released again: the transfer that still holds the file may finish it.
        QVERIFY(!download->claimed.load());
        files.closeDownload(path);
    }
    QCOMPARE(files.entryCount(), 0);
}

void tst_AnnouncementHelper::malformedKeyRemovesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("upper case") << QString(96, QLatin1Char('A'));
    QTest::newRow("95 characters") << QString(95, QLatin1Char('a'));
    QTest::newRow("parent folder") << QStringLiteral("../Announcement/") + QString(80, QLatin1Char('a'));
    // 96 characters with nothing but hex digits besides the path: only "." and "/" refuse them.
    QTest::newRow("parent folder, hex and path characters only") << QStringLiteral("../") + QString(93, QLatin1Char('a'));
    QTest::newRow("sub-folder, hex and path characters only") << QStringLiteral("a/") + QString(94, QLatin1Char('b'));
    QTest::newRow("one letter beyond hex") << QString(95, QLatin1Char('a')) + QLatin1Char('g');
    QTest::newRow("97 hex characters") << QString(97, QLatin1Char('a'));
}

void tst_AnnouncementHelper::malformedKeyRemovesNothing()
{
    QFETCH(QString, name);
    Store s;
    QDir().mkpath(s.helper.storeFolder());
    const QString path = QDir::cleanPath(s.path(name));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!s.helper.removeIfUnused(true, name));
    QVERIFY(QFile::exists(path));
    HistoryDBModel row;
    row.setContent(name);
    QString title;
    QString content;
    QVERIFY(!s.helper.read(row, title, content));
}

QTEST_GUILESS_MAIN(tst_AnnouncementHelper)
#include "tst_AnnouncementHelper.moc"
