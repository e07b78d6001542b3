#include "SqliteCli.h"
#include "TestStore.h"

#include "core/Notice_Floating.h"
#include "core/ToolBoItemDBModel.h"
#include "core/ToolBoxEdit_SubPageVModel.h"
#include "core/ToolBoxPanel_PageVModel.h"

#include <QAbstractItemModel>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// The tool box pages and editor against a real database, checked with the sqlite3 tool.
class tst_ToolBox : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;

    // Stored rows as "page/number:name", in page and slot order.
    static QStringList rows()
    {
        return sqliteRows(TestStore::databaseFile(),
                          QStringLiteral("select page || '/' || number || ':' || ifnull(name, '') from ToolBoItem "
                                         "order by page, number"));
    }
    static void addRow(int page, int number, const QString &name, const QString &path = QString())
    {
        QSqlDatabase db = StorageGlobal::instance().database();
        db.open();
        QSqlQuery query(db);
        query.prepare(QStringLiteral("insert into ToolBoItem (isDeleted, openByAdmin, path, parameter, workDir, name, "
                                     "imageData, number, page, remark) values (0, 0, :path, '', '', :name, '', "
                                     ":number, :page, '')"));
        query.bindValue(QStringLiteral(":path"), path);
        query.bindValue(QStringLiteral(":name"), name);
        query.bindValue(QStringLiteral(":number"), number);
        query.bindValue(QStringLiteral(":page"), page);
        QVERIFY(query.exec());
        query.clear();
        db.close();
    }
    static void setPages(int number, int count)
    {
        QSettings settings(TestStore::settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("ToolBox/PageNumber"), number);
        settings.setValue(QStringLiteral("ToolBox/PageCount"), count);
    }
    static QString stored(const QString &key)
    {
        return QSettings(TestStore::settingsFile(), QSettings::IniFormat).value(key).toString();
    }
    static QStringList names(const ToolBoxPanel_PageVModel &page)
    {
        QStringList list;
        for (const ToolBoItemDBModel *item : page.items())
            list << item->name();
        return list;
    }

private slots:
    void initTestCase() { m_store = std::make_unique<TestStore>(QList<BaseDBModel *>{new ToolBoItemDBModel}); }
    void init() { m_store->empty(); }

    void tableHasTheRecordColumns()
    {
        QCOMPARE(sqliteRows(TestStore::databaseFile(), "select name from pragma_table_info('ToolBoItem') order by cid"),
                 QStringList({"id", "isDeleted", "openByAdmin", "path", "parameter", "workDir", "name", "imageData",
                              "number", "page", "remark"}));
    }

    void emptyStoreShowsOnePageOfFifteenSlots()
    {
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        QCOMPARE(page.pageNumber(), 1);
        QCOMPARE(page.pageCount(), 1);
        QCOMPARE(page.items().size(), 15);
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(page.items().at(i)->number(), i + 1);
            QCOMPARE(page.items().at(i)->page(), 1);
            QCOMPARE(page.items().at(i)->id(), 0);
        }
        auto *model = page.itemList().value<QAbstractListModel *>();
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 15);
        QCOMPARE(model->roleNames().value(1), QByteArray("openByAdmin"));
    }

    void slotsComeFromNumbersAndBadRowsAreSkipped()
    {
        addRow(2, 3, "three");
        addRow(2, 3, "three again");
        addRow(2, 16, "beyond");
        addRow(2, 0, "before");
        addRow(1, 3, "other page");
        setPages(2, 2);
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        QCOMPARE(page.pageNumber(), 2);
        QCOMPARE(page.items().at(2)->name(), QStringLiteral("three again"));
        QCOMPARE(names(page).join(QString()), QStringLiteral("three again"));
    }

    void swapAndSaveStoreBothEntries()
    {
        addRow(1, 2, "editor");
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        auto *model = page.itemList().value<QAbstractListModel *>();
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        page.itemExchange(7, 2);
        QCOMPARE(removed.count(), 2);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(page.items().at(6)->name(), QStringLiteral("editor"));
        QCOMPARE(page.items().at(6)->number(), 7);
        QCOMPARE(page.items().at(1)->number(), 2);
        QVERIFY(page.items().at(1)->modified() && page.items().at(6)->modified());
        QCOMPARE(rows(), QStringList({"1/2:editor"})); // nothing stored before the save

        page.pageSave();
        // The empty placeholder that moved to slot 2 is inserted with empty fields; the entry updated.
        QCOMPARE(rows(), QStringList({"1/2:", "1/7:editor"}));
        QVERIFY(page.items().at(1)->id() > 0);
        QVERIFY(!page.items().at(1)->modified());
        page.pageSave(); // nothing modified: nothing more written
        QCOMPARE(rows().size(), 2);

        // Dragging onto itself only rebuilds the cell; out-of-page slots are ignored.
        page.itemExchange(7, 7);
        page.itemExchange(0, 16);
        QCOMPARE(page.items().at(6)->name(), QStringLiteral("editor"));
        QVERIFY(!page.items().at(6)->modified());
    }

    void editorConfirmsIntoTheEntryAndSaveStoresIt()
    {
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        page.itemEdit(4);
        QCOMPARE(page.editToolBox(), page.items().at(4));
        ToolBoxEdit_SubPageVModel editor;
        editor.load(page.editToolBox());
        editor.selectFile(QStringLiteral("file:///usr/bin/env"));
        QCOMPARE(editor.path(), QStringLiteral("/usr/bin/env"));
        editor.setName(QStringLiteral("env"));
        editor.setParameter(QStringLiteral("-i 'A B=1'"));
        editor.setWorkDir(QStringLiteral("/tmp"));
        editor.setOpenByAdmin(true);
        editor.confirm();
        auto *model = page.itemList().value<QAbstractListModel *>();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        page.itemModified();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toModelIndex().row(), 4);
        page.pageSave();
        QCOMPARE(sqliteRows(TestStore::databaseFile(),
                            "select page, number, path, parameter, workDir, openByAdmin, name from ToolBoItem"),
                 QStringList({"1|5|/usr/bin/env|-i 'A B=1'|/tmp|1|env"}));
        // A reload shows what was stored; unsaved edits would be gone.
        page.items().at(4)->setName(QStringLiteral("unsaved"));
        page.pageReload();
        QCOMPARE(page.items().at(4)->name(), QStringLiteral("env"));
        QVERIFY(!page.editToolBox());
    }

    void insertAndRemovePagesAreStoredAtOnce()
    {
        for (int p = 1; p <= 5; ++p)
            addRow(p, 1, QStringLiteral("p%1").arg(p));
        setPages(3, 5);
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        QCOMPARE(names(page).join(QString()), QStringLiteral("p3"));

        page.pageRemove();
        QCOMPARE(rows(), QStringList({"1/1:p1", "2/1:p2", "3/1:p4", "4/1:p5"}));
        QCOMPARE(page.pageNumber(), 2);
        QCOMPARE(page.pageCount(), 4);
        QCOMPARE(names(page).join(QString()), QStringLiteral("p2"));
        QCOMPARE(stored("ToolBox/PageCount"), QStringLiteral("4"));
        QCOMPARE(stored("ToolBox/PageNumber"), QStringLiteral("2"));

        // A new empty page goes before the shown one, which moves on with its entries.
        page.pageInsert();
        QCOMPARE(rows(), QStringList({"1/1:p1", "3/1:p2", "4/1:p4", "5/1:p5"}));
        QCOMPARE(page.pageNumber(), 3);
        QCOMPARE(page.pageCount(), 5);
        QCOMPARE(names(page).join(QString()), QStringLiteral("p2"));
        QCOMPARE(stored("ToolBox/PageCount"), QStringLiteral("5"));

        page.pageSkip(1);
        page.pageRemove(); // the first page is never removed
        QCOMPARE(rows().size(), 4);
        QCOMPARE(page.pageCount(), 5);
        QCOMPARE(stored("ToolBox/PageNumber"), QStringLiteral("1"));
    }

    void pageLimitsAndNavigation()
    {
        setPages(10, 10);
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        page.pageInsert(); // the tenth page takes no page before it
        QCOMPARE(page.pageCount(), 10);
        page.pageNext();
        QCOMPARE(page.pageNumber(), 10);
        page.pagePrevious();
        QCOMPARE(page.pageNumber(), 9);
        page.pageSkip(11);
        page.pageSkip(0);
        QCOMPARE(page.pageNumber(), 9);
        // A stored page beyond the count is brought back to the last page.
        setPages(7, 3);
        ToolBoxPanel_PageVModel clamped;
        clamped.componentLoad();
        QCOMPARE(clamped.pageNumber(), 3);
        QCOMPARE(clamped.pageCount(), 3);
    }

    void openLaunchesFilesAndOpensFolders()
    {
        QTemporaryDir work;
        addRow(1, 1, "true", "/bin/true");
        addRow(1, 2, "folder", work.path());
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        page.items().at(0)->setParameter(QStringLiteral("--x 'y z'"));
        page.items().at(0)->setWorkDir(work.path());
        page.items().at(0)->setOpenByAdmin(true);
        QStringList launched;
        page.setLauncher([&](const QString &file, const QString &parameters, bool elevated, const QString &dir) {
            launched << QStringLiteral("%1|%2|%3|%4").arg(file, parameters).arg(elevated).arg(dir);
            return true;
        });
        QList<QUrl> opened;
        page.setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        page.itemOpen(0);
        page.itemOpen(1);
        page.itemOpen(2); // an empty slot does nothing
        QCOMPARE(launched, QStringList({QStringLiteral("/bin/true|--x 'y z'|1|") + work.path()}));
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(work.path())}));
    }

    // The real launcher: touch makes its arguments as files in the entry's working folder.
    void openRunsTheEntryInItsWorkingFolder()
    {
        QTemporaryDir work;
        addRow(1, 1, "touch", "/usr/bin/touch");
        ToolBoxPanel_PageVModel page;
        page.componentLoad();
        page.items().at(0)->setParameter(QStringLiteral("made 'here too'"));
        page.items().at(0)->setWorkDir(work.path());
        page.itemOpen(0);
        QTRY_VERIFY(QFile::exists(work.filePath("made")) && QFile::exists(work.filePath("here too")));
    }

    void customIconsAreLimitedAndStoredAsPng()
    {
        QTemporaryDir dir;
        QImage small(200, 150, QImage::Format_RGB32);
        small.fill(QColor(10, 120, 200));
        const QString jpeg = dir.filePath("small.jpg");
        QVERIFY(small.save(jpeg, "JPEG"));
        QImage noisy(400, 400, QImage::Format_RGB32);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                noisy.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
        const QString big = dir.filePath("big.bmp");
        QVERIFY(noisy.save(big, "BMP"));
        QVERIFY(QFileInfo(big).size() > ToolBoxEdit_SubPageVModel::MaxImageBytes);

        Notice_Floating notice;
        QSignalSpy notices(&notice, &Notice_Floating::notify);
        ToolBoxEdit_SubPageVModel editor;
        editor.setNotice(&notice);
        editor.selectImage(QStringLiteral("file://") + big);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(1).toString(), QStringLiteral("图片大于100k"));
        QCOMPARE(notices.first().at(2).toInt(), 4);
        QVERIFY(editor.imageData().isEmpty());

        editor.selectImage(QStringLiteral("file://") + jpeg);
        const QByteArray png = QByteArray::fromBase64(editor.imageData().toLatin1());
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png).size(), QSize(200, 150));
        editor.clearImage();
        QVERIFY(editor.imageData().isEmpty());
    }
};

QTEST_MAIN(tst_ToolBox)
#include "tst_ToolBox.moc"
