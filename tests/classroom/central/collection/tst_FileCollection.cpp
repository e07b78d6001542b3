// The collection of seat uploads and the collected-files page, with the real file host and the
// real upload client on loopback; the table is read back with the sqlite3 tool.
#include "FakeSeatAddressBook.h"
#include "SqliteCli.h"

#include "classroom/central/collection/FileCollectionDBModel.h"
#include "classroom/central/collection/FileCollectionModule.h"
#include "classroom/central/collection/FileCollection_PageVModel.h"
#include "core/DbSession.h"
#include "core/DbTableHelper.h"
#include "files/client/FtpUploadWorker.h"
#include "files/link/FtpHostWorker.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

const QString Local = QStringLiteral("127.0.0.1");
constexpr qint64 Session = 20240510090000123;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A database file with the FileCollection table, on a connection of its own.
struct Store
{
    Store() : name(QUuid::createUuid().toString())
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("kestranel.db")));
        db.open();
        FileCollectionDBModel prototype;
        DbTableHelper::syncTable(prototype.tableName(), prototype.metaObject(), db);
        db.close();
    }
    ~Store()
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QString path() const { return dir.filePath(QStringLiteral("kestranel.db")); }
    QStringList rows(const QString &sql) const { return sqliteRows(path(), sql); }

    QTemporaryDir dir;
    QString name;
    QSqlDatabase db;
};

struct Central
{
    Central()
    {
        QDir().mkpath(collection());
        seats.setRunning(true);
        seats.link(1, 2, Local);
        host = std::make_unique<FtpHostWorker>(Local, 0, root.filePath(QStringLiteral("FtpServer")), collection(),
                                               QStringLiteral("Seat_%1_%2"), &seats);
        QSignalSpy launched(host.get(), &FtpHostWorker::launched);
        host->startHost(0);
        if (launched.isEmpty())
            launched.wait(5000);
        module = std::make_unique<FileCollectionModule>(host.get());
        module->setDatabase(store.db);
        module->setClock([this] { return clock; });
        module->configure(true, Session, 7);
    }
    ~Central()
    {
        module.reset();
        host->stopHost();
    }
    QString collection() const { return root.filePath(QStringLiteral("FileCollection")); }

    // One upload from seat 1,2 of a file with the given local name and content; the status (-100:
    // the upload did not end, -101: its end report did not reach the module).
    int upload(const QString &name, const QByteArray &bytes)
    {
        const QString local = root.filePath(QStringLiteral("seat/Desk/") + name);
        writeFile(local, bytes);
        FtpUploadWorker worker;
        worker.begin(Local, host->port(), QString::number(Session), name, 1, 2, root.filePath(QStringLiteral("seat")),
                     QStringLiteral("Desk"), name, QString(), QString(), false);
        if (!QTest::qWaitFor([&] { return !worker.started() && worker.isFinished(); }, 30000))
            return -100;
        // The end report reaches the module through the event loop.
        if (!QTest::qWaitFor([&] { return host->events().isEmpty(); }, 2000))
            return -101;
        QTest::qWait(50);
        return worker.status();
    }

    FileCollection_PageVModel::Services pageServices() const
    {
        FileCollection_PageVModel::Services s;
        s.collection = module.get();
        s.sessionStarted = [this] { return sessionRunning; };
        s.host = host.get();
        s.database = store.db;
        s.databasePath = store.path();
        s.collectionDir = collection();
        s.collectDir = root.filePath(QStringLiteral("Collect"));
        return s;
    }

    QTemporaryDir root;
    Store store;
    FakeSeatAddressBook seats;
    std::unique_ptr<FtpHostWorker> host;
    std::unique_ptr<FileCollectionModule> module;
    qint64 clock = 1715300000000;
    bool sessionRunning = true;
};

// Stored rows without files, numbered 1..n in one batch.
void storeRows(QSqlDatabase db, int n)
{
    DbSession session(db);
    for (int i = 1; i <= n; ++i) {
        FileCollectionDBModel row;
        row.setIdentity(Session);
        row.setRow(1);
        row.setColumn(1);
        row.setSeatName(QStringLiteral("Ann"));
        row.setFileBaseName(QStringLiteral("f%1").arg(i));
        row.setFileName(QStringLiteral("f%1").arg(i));
        row.setBatch(3);
        row.setNumber(i);
        row.setEditTime(1715300000000 + i);
        qlonglong id = 0;
        QVERIFY(session.insert(row, &id));
    }
}

} // namespace

class tst_FileCollection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    // Every upload step is a row; a second, different file of the same name is a numbered copy
    // with a row of its own.
    void uploadsBecomeRowsWithCopyMarkers()
    {
        Central c;
        QCOMPARE(c.upload(QStringLiteral("report.docx"), "first version"), 1);
        QCOMPARE(c.upload(QStringLiteral("report.docx"), "second version"), 1);
        QCOMPARE(c.upload(QStringLiteral("plain"), QByteArray(5000, 'p')), 1);
        // The last end report may still be on its way.
        QTRY_COMPARE(c.store.rows(QStringLiteral("select count(*) from FileCollection where status <> 1")),
                     QStringList({"0"}));
        const QStringList rows = c.store.rows(QStringLiteral(
            "select identity, row, column, fileBaseName, fileCopy, fileExt, fileName, status, currentPosition, "
            "totalSize, batch, number from FileCollection order by id"));
        QCOMPARE(rows, QStringList({
            QStringLiteral("%1|1|2|report||.docx|report.docx|1|13|13|7|1").arg(Session),
            QStringLiteral("%1|1|2|report|1|.docx|report1.docx|1|14|14|7|2").arg(Session),
            QStringLiteral("%1|1|2|plain|||plain|1|5000|5000|7|3").arg(Session),
        }));
        QCOMPARE(c.module->collectedCount(), 3);
    }

    void livePageShowsAndDeletesUploads()
    {
        Central c;
        FileCollection_PageVModel page;
        page.setServices(c.pageServices());
        c.module->setPage(&page);
        page.refresh();
        QCOMPARE(page.rows().size(), 0);
        QCOMPARE(c.upload(QStringLiteral("a.txt"), "aaa"), 1);
        QCOMPARE(page.rows().size(), 1);
        FileCollection_VModel *row = page.rows().first();
        QCOMPARE(row->fileName(), QStringLiteral("a.txt"));
        QTRY_VERIFY(!row->isCollecting());
        QCOMPARE(row->status(), 1);

        // Saved copies go to the user's folder; a failed copy says so.
        QVERIFY(page.saveOrOpen(row->id()));
        QVERIFY(row->saved());
        const QString target = c.root.filePath(QStringLiteral("out/a.txt"));
        QVERIFY(page.saveAs(row->id(), QStringLiteral("file://") + target));
        QVERIFY(!page.saveAs(row->id(), target)); // exists: not overwritten
        QVERIFY(!page.saveAs(987654, target));

        const QString stored = page.collectedPath(*row);
        QVERIFY(QFile::exists(stored));
        page.deleteSingleFile(row->id());
        QCOMPARE(page.rows().size(), 0);
        QVERIFY(!QFile::exists(stored));
        QCOMPARE(c.store.rows(QStringLiteral("select isDeleted from FileCollection")), QStringList({"1"}));
        QCOMPARE(c.module->collectedCount(), 0);
        c.module->setPage(nullptr);
    }

    // A stored name that would leave the seat's folder is never used as a path.
    void storedNamesAreCheckedBeforeUse_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain name") << "a.txt" << 1 << true;
        QTest::newRow("parent segment") << "../../x" << 1 << false;
        QTest::newRow("absolute") << "/etc/passwd" << 1 << false;
        QTest::newRow("seat outside the map") << "a.txt" << 11 << false;
    }
    void storedNamesAreCheckedBeforeUse()
    {
        QFETCH(QString, fileName);
        QFETCH(int, row);
        QFETCH(bool, usable);
        QTemporaryDir root;
        FileCollection_PageVModel page;
        FileCollection_PageVModel::Services s;
        s.collectionDir = root.path();
        s.collectDir = root.filePath(QStringLiteral("Collect"));
        page.setServices(s);
        FileCollection_VModel model;
        model.setIdentity(Session);
        model.setRow(row);
        model.setColumn(1);
        model.setFileName(fileName);
        QCOMPARE(!page.collectedPath(model).isEmpty(), usable);
        QCOMPARE(!page.userCopyPath(model).isEmpty(), usable);
    }

    void pagesOfTwenty()
    {
        Store store;
        storeRows(store.db, 25);
        FileCollection_PageVModel page;
        FileCollection_PageVModel::Services s;
        s.database = store.db;
        s.databasePath = store.path();
        page.setServices(s);
        page.refresh();
        QCOMPARE(page.rows().size(), 20);
        QVERIFY(!page.endOfData());
        QCOMPARE(page.rows().first()->number(), 25);
        page.pulldown();
        QCOMPARE(page.rows().size(), 25);
        QVERIFY(page.endOfData());
        QCOMPARE(page.rows().last()->number(), 1);
        page.pulldown();
        QCOMPARE(page.rows().size(), 25);

        page.setSeatName(QStringLiteral("Bob"));
        page.refresh();
        QCOMPARE(page.rows().size(), 0);
        QVERIFY(page.endOfData());
        page.setSeatName(QString());
        page.setIdentityStr(QStringLiteral("not a number"));
        page.refresh();
        QCOMPARE(page.rows().size(), 0);
    }

    // The background deletion works on a snapshot with its own connection; refused while a
    // session runs.
    void backgroundDeletion()
    {
        Store store;
        storeRows(store.db, 5);
        FileCollection_PageVModel page;
        bool running = true;
        FileCollection_PageVModel::Services s;
        s.database = store.db;
        s.databasePath = store.path();
        s.sessionStarted = [&running] { return running; };
        page.setServices(s);
        page.refresh();
        page.selectItem(0, true);
        page.selectItem(2, true);
        QVERIFY(page.anyChildChecked());
        page.deleteFiles();
        QVERIFY(!page.isDeleting());
        running = false;
        page.deleteFiles();
        QTRY_VERIFY(!page.isDeleting());
        QCOMPARE(page.rows().size(), 3);
        QVERIFY(!page.anyChildChecked());
        QCOMPARE(store.rows(QStringLiteral("select number from FileCollection where isDeleted = 1 order by number")),
                 QStringList({"3", "5"}));
        page.updateAllCheck();
        QVERIFY(page.allChildrenChecked());
        page.updateAllCheck();
        QVERIFY(!page.anyChildChecked());
    }
};

QTEST_MAIN(tst_FileCollection)
#include "tst_FileCollection.moc"
