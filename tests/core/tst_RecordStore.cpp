#include "core/BaseDBModel.h"
#include "core/DbSession.h"
#include "core/DbTableHelper.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class PupilDBModel : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qlonglong teamId READ teamId WRITE setTeamId NOTIFY teamIdChanged)
    Q_PROPERTY(uint seatCount READ seatCount WRITE setSeatCount NOTIFY seatCountChanged)
public:
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; emit nameChanged(); }
    qlonglong teamId() const { return m_teamId; }
    void setTeamId(qlonglong v) { m_teamId = v; emit teamIdChanged(); }
    uint seatCount() const { return m_seatCount; }
    void setSeatCount(uint v) { m_seatCount = v; emit seatCountChanged(); }
signals:
    void nameChanged();
    void teamIdChanged();
    void seatCountChanged();

private:
    QString m_name;
    qlonglong m_teamId = 0;
    uint m_seatCount = 0;
};

// The same record a release later, with one more property.
class PupilLaterDBModel : public PupilDBModel
{
    Q_OBJECT
    Q_PROPERTY(int age READ age WRITE setAge NOTIFY ageChanged)
public:
    int age() const { return m_age; }
    void setAge(int v) { m_age = v; emit ageChanged(); }
signals:
    void ageChanged();

private:
    int m_age = 0;
};

class AllTypes : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(int i READ i CONSTANT)
    Q_PROPERTY(qlonglong l READ l CONSTANT)
    Q_PROPERTY(bool b READ b CONSTANT)
    Q_PROPERTY(QString s READ s CONSTANT)
    Q_PROPERTY(QByteArray y READ y CONSTANT)
    Q_PROPERTY(double d READ d CONSTANT)
    Q_PROPERTY(float f READ f CONSTANT)
    Q_PROPERTY(uint u READ u CONSTANT)
public:
    int i() const { return 0; }
    qlonglong l() const { return 0; }
    bool b() const { return false; }
    QString s() const { return {}; }
    QByteArray y() const { return {}; }
    double d() const { return 0; }
    float f() const { return 0; }
    uint u() const { return 0; }
};

class FooDbModel : public BaseDBModel
{
    Q_OBJECT
};

class tst_RecordStore : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QSqlDatabase db;

    QStringList tableColumns(const QString &table)
    {
        QStringList columns;
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next())
            columns << q.value(1).toString() + QLatin1Char(':') + q.value(2).toString();
        q.finish();
        db.close();
        return columns;
    }

private slots:
    void initTestCase()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("records"));
        db.setDatabaseName(dir.filePath(QStringLiteral("test.db")));
    }

    void cleanup()
    {
        db.open();
        QSqlQuery(db).exec(QStringLiteral("drop table if exists Pupil"));
        db.close();
    }

    void naming_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FooDBModel -> Foo") << PupilDBModel().tableName() << "Pupil";
        QTest::newRow("suffix test is case-sensitive") << FooDbModel().tableName() << "FooDbModel";
        QTest::newRow("no suffix keeps the name") << AllTypes().tableName() << "AllTypes";
    }
    void naming()
    {
        QFETCH(QString, table);
        QFETCH(QString, expected);
        QCOMPARE(table, expected);
    }

    void columnsStartWithBase()
    {
        QCOMPARE(BaseDBModel::columnNamesOf(&PupilDBModel::staticMetaObject),
                 QStringList({"id", "isDeleted", "name", "teamId", "seatCount"}));
    }

    void createSql()
    {
        QCOMPARE(DbTableHelper::createTableSql(QStringLiteral("AllTypes"), &AllTypes::staticMetaObject),
                 QStringLiteral("create table AllTypes (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[isDeleted] BOOL,"
                                "[i] INT,[l] INT64,[b] BOOL,[s] CHAR,[y] BLOB,[d] DOUBLE,[f] FLOAT,[u])"));
        QCOMPARE(DbTableHelper::alterColumnSql(QStringLiteral("X"),
                                               PupilLaterDBModel::staticMetaObject.property(
                                                   PupilLaterDBModel::staticMetaObject.indexOfProperty("age"))),
                 QStringLiteral("Alter Table X ADD COLUMN age  INT"));
    }

    void createThenExtend()
    {
        db.open();
        QVERIFY(DbTableHelper::syncTable(QStringLiteral("Pupil"), &PupilDBModel::staticMetaObject, db));
        db.close();
        QCOMPARE(tableColumns(QStringLiteral("Pupil")),
                 QStringList({"id:INTEGER", "isDeleted:BOOL", "name:CHAR", "teamId:INT64", "seatCount:"}));

        PupilDBModel pupil;
        pupil.setName(QStringLiteral("Ada"));
        pupil.setTeamId(7);
        DbSession session(db);
        qlonglong id = 0;
        QVERIFY(session.insert(pupil, &id));

        db.open();
        QVERIFY(DbTableHelper::syncTable(QStringLiteral("Pupil"), &PupilLaterDBModel::staticMetaObject, db));
        // A third start with the same class adds nothing and breaks nothing.
        QVERIFY(DbTableHelper::syncTable(QStringLiteral("Pupil"), &PupilLaterDBModel::staticMetaObject, db));
        db.close();
        QCOMPARE(tableColumns(QStringLiteral("Pupil")),
                 QStringList({"id:INTEGER", "isDeleted:BOOL", "name:CHAR", "teamId:INT64", "seatCount:", "age:INT"}));

        // Existing rows keep their data.
        PupilDBModel reread;
        reread.setId(id);
        QVERIFY(session.selectById(reread));
        QCOMPARE(reread.name(), QStringLiteral("Ada"));
        QCOMPARE(reread.teamId(), 7);
    }

    void sessionOperations()
    {
        db.open();
        QVERIFY(DbTableHelper::syncTable(QStringLiteral("Pupil"), &PupilDBModel::staticMetaObject, db));
        db.close();
        DbSession session(db);

        PupilDBModel a;
        a.setName(QStringLiteral("Ann"));
        a.setSeatCount(4000000000u);
        qlonglong idA = 0;
        QVERIFY(session.insert(a, &idA));
        QCOMPARE(a.id(), 0);
        QVERIFY(idA > 0);
        PupilDBModel b;
        b.setName(QStringLiteral("Ben"));
        qlonglong idB = 0;
        QVERIFY(session.insert(b, &idB));

        QCOMPARE(session.count(QStringLiteral("Pupil"), QString(), {}), 2);
        QCOMPARE(session.count(QStringLiteral("Pupil"), QStringLiteral(" and name = :name"),
                               {{QStringLiteral(":name"), QStringLiteral("Ben")}}), 1);

        PupilDBModel found;
        QVERIFY(session.selectOne(found, QStringLiteral(" and name = :name"), {{QStringLiteral(":name"), QStringLiteral("Ann")}}));
        QCOMPARE(found.id(), idA);
        QCOMPARE(found.seatCount(), 4000000000u);

        PupilDBModel none;
        none.setName(QStringLiteral("unchanged"));
        QVERIFY(!session.selectOne(none, QStringLiteral(" and name = :name"), {{QStringLiteral(":name"), QStringLiteral("Zed")}}));
        QCOMPARE(none.name(), QStringLiteral("unchanged"));

        // Bind values never become SQL.
        QCOMPARE(session.count(QStringLiteral("Pupil"), QStringLiteral(" and name = :name"),
                               {{QStringLiteral(":name"), QStringLiteral("x' or '1'='1")}}), 0);

        found.setName(QStringLiteral("Anna"));
        found.setTeamId(3);
        QVERIFY(session.update(found, {QStringLiteral("name")}));
        PupilDBModel check;
        check.setId(idA);
        QVERIFY(session.selectById(check));
        QCOMPARE(check.name(), QStringLiteral("Anna"));
        QCOMPARE(check.teamId(), 0);
        QVERIFY(session.update(found));
        QVERIFY(session.selectById(check));
        QCOMPARE(check.teamId(), 3);

        QSqlQuery q(db);
        db.open();
        QVERIFY(session.search(q, QStringLiteral("Pupil"), {QStringLiteral("id"), QStringLiteral("name")},
                               QStringLiteral(" order by id"), {}));
        QStringList names;
        while (q.next()) {
            PupilDBModel row;
            DbSession::fillFromQuery(q, {QStringLiteral("id"), QStringLiteral("name")}, row);
            names << row.name();
        }
        q.finish();
        db.close();
        QCOMPARE(names, QStringList({"Anna", "Ben"}));

        QVERIFY(session.deleteById(QStringLiteral("Pupil"), idB));
        QCOMPARE(session.count(QStringLiteral("Pupil"), QString(), {}), 1);
        QVERIFY(session.deleteWhere(QStringLiteral("Pupil"), QString(), {}));
        QCOMPARE(session.count(QStringLiteral("Pupil"), QString(), {}), 0);
    }

    void failedStatementsReportFailure()
    {
        DbSession session(db);
        PupilDBModel p;
        qlonglong id = -5;
        QVERIFY(!session.insert(p, &id));
        QCOMPARE(id, -5);
        QCOMPARE(session.count(QStringLiteral("Pupil"), QString(), {}), 0);
        QVERIFY(!session.update(p));
    }
};

QTEST_GUILESS_MAIN(tst_RecordStore)
#include "tst_RecordStore.moc"
