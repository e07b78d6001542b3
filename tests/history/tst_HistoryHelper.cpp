#include "TestDatabase.h"

#include "core/DbSession.h"
#include "history/HistoryDBModel.h"
#include "history/HistoryHelper.h"

#include <QtTest>

namespace {

qlonglong addRow(HistoryHelper &helper, int type, qlonglong number, bool deleted, const QString &content = QString())
{
    HistoryDBModel row;
    row.setType(type);
    row.setNumber(number);
    row.setContent(content);
    row.setIsDeleted(deleted);
    qlonglong id = 0;
    DbSession(helper.database()).insert(row, &id);
    return id;
}

} // namespace

class tst_HistoryHelper : public QObject
{
    Q_OBJECT

private slots:
    void saveReusesDeletedRowOfType();
    void restoreTypeTouchesOnlyItsType();
    void loadRenumbers_data();
    void loadRenumbers();
    void failedRenumberChangesNothing();
    void fileKeysChecked_data();
    void fileKeysChecked();
};

void tst_HistoryHelper::saveReusesDeletedRowOfType()
{
    TestDatabase db;
    HistoryHelper helper;
    helper.setDatabase(db.db);
    const qlonglong other = addRow(helper, 3, 1, true);
    const qlonglong first = addRow(helper, 2, 1, true);
    addRow(helper, 2, 2, true);
    addRow(helper, 2, 3, false);

    HistoryDBModel row;
    row.setType(2);
    row.setContent(QStringLiteral("secret form"));
    row.setNumber(4);
    QCOMPARE(helper.save(row), first);
    QCOMPARE(row.id(), first);
    QCOMPARE(db.column("History", "isDeleted", QStringLiteral("id = %1").arg(first)), QVariantList({false}));
    QCOMPARE(db.column("History", "content", QStringLiteral("id = %1").arg(first)), QVariantList({"secret form"}));
    QCOMPARE(db.column("History", "isDeleted", QStringLiteral("id = %1").arg(other)), QVariantList({true}));

    HistoryDBModel second;
    second.setType(2);
    QVERIFY(helper.save(second) != first);
    HistoryDBModel fresh;
    fresh.setType(2);
    const int before = db.count("History");
    QVERIFY(helper.save(fresh) > 0);
    QCOMPARE(db.count("History"), before + 1);
}

void tst_HistoryHelper::restoreTypeTouchesOnlyItsType()
{
    TestDatabase db;
    HistoryHelper helper;
    helper.setDatabase(db.db);
    addRow(helper, 5, 0, true);
    addRow(helper, 5, 0, true);
    addRow(helper, 4, 1, true);
    QVERIFY(helper.restoreType(5));
    QCOMPARE(db.column("History", "isDeleted", "type = 5"), QVariantList({false, false}));
    QCOMPARE(db.column("History", "isDeleted", "type = 4"), QVariantList({true}));
}

void tst_HistoryHelper::loadRenumbers_data()
{
    QTest::addColumn<bool>("renumber");
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("3,7,7,12 renumbered -> 1,2,3,4")
        << true << QVariantList({1, 2, 4, 3}) << QStringList({"d", "b", "c", "a"});
    QTest::newRow("3,7,7,12 as stored") << false << QVariantList({3, 7, 12, 7}) << QStringList({"d", "b", "c", "a"});
}

void tst_HistoryHelper::loadRenumbers()
{
    QFETCH(bool, renumber);
    QFETCH(QVariantList, stored);
    QFETCH(QStringList, listed);
    TestDatabase db;
    HistoryHelper helper;
    helper.setDatabase(db.db);
    // Ids in insertion order: a(3), c(7), d(12), b(7); the two sevens come back in id order.
    addRow(helper, 2, 3, false, "a");
    addRow(helper, 2, 7, false, "c");
    addRow(helper, 2, 12, false, "d");
    addRow(helper, 2, 7, false, "b");
    addRow(helper, 2, 1, true, "hidden");
    addRow(helper, 3, 1, false, "other type");

    QList<HistoryDBModel *> rows;
    QVERIFY(helper.loadByType(2, rows, renumber));
    QStringList contents;
    QVariantList numbers;
    for (HistoryDBModel *row : rows) {
        contents << row->content();
        numbers << row->number();
    }
    qDeleteAll(rows);
    QCOMPARE(contents, listed);
    if (renumber)
        QCOMPARE(numbers, QVariantList({4, 3, 2, 1}));
    QCOMPARE(db.column("History", "number", "type = 2 and isDeleted = 0"), stored);
}

void tst_HistoryHelper::failedRenumberChangesNothing()
{
    TestDatabase db;
    HistoryHelper helper;
    helper.setDatabase(db.db);
    addRow(helper, 1, 3, false, "a");
    addRow(helper, 1, 7, false, "b");
    addRow(helper, 1, 12, false, "c");
    QVERIFY(db.exec("create trigger forced before update on History when NEW.number = 3 and OLD.number = 12"
                    " begin select raise(abort, 'forced'); end"));
    QList<HistoryDBModel *> rows;
    QVERIFY(!helper.loadByType(1, rows, true));
    QVERIFY(rows.isEmpty());
    QCOMPARE(db.column("History", "number"), QVariantList({3, 7, 12}));
}

void tst_HistoryHelper::fileKeysChecked_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<QString>("storedContent");
    const QString key(96, QLatin1Char('c'));
    const QString path = QStringLiteral("../../config.ini");
    QTest::newRow("announcement key kept") << 1 << "tag" << key << "tag" << key;
    QTest::newRow("announcement path cleared") << 1 << "tag" << path << "tag" << "";
    QTest::newRow("seat key upper case cleared") << 4 << "" << key.toUpper() << "" << "";
    QTest::newRow("seat chart name path cleared") << 5 << path << "3" << "" << "3";
    QTest::newRow("user name untouched") << 3 << "" << path << "" << path;
}

void tst_HistoryHelper::fileKeysChecked()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, storedTitle);
    QFETCH(QString, storedContent);
    TestDatabase db;
    HistoryHelper helper;
    helper.setDatabase(db.db);
    HistoryDBModel row;
    row.setType(type);
    row.setTitle(title);
    row.setContent(content);
    QVERIFY(helper.save(row) > 0);
    QCOMPARE(db.column("History", "title"), QVariantList({storedTitle}));
    QCOMPARE(db.column("History", "content"), QVariantList({storedContent}));

    // Rows written by an older program are checked as they are loaded.
    addRow(helper, type, 2, false, content);
    QList<HistoryDBModel *> rows;
    QVERIFY(helper.loadByType(type, rows, false));
    QCOMPARE(rows.first()->content(), storedContent);
    qDeleteAll(rows);
}

QTEST_GUILESS_MAIN(tst_HistoryHelper)
#include "tst_HistoryHelper.moc"
