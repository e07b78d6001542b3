#include "classroom/central/roster/CentralSeatDBModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "classroom/central/collection/FileCollectionDBModel.h"
#include "classroom/central/roster/InfoHandsUp_VModel.h"
#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "core/DbTableHelper.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The three stored records of the central role and the two request items of a seat tile.
class tst_CentralRecords : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<QObject> make(const QString &cls)
    {
        if (cls == QLatin1String("CentralTeamDBModel"))
            return std::make_unique<CentralTeamDBModel>();
        if (cls == QLatin1String("CentralSeatDBModel"))
            return std::make_unique<CentralSeatDBModel>();
        if (cls == QLatin1String("FileCollectionDBModel"))
            return std::make_unique<FileCollectionDBModel>();
        if (cls == QLatin1String("InfoHandsUp_VModel"))
            return std::make_unique<InfoHandsUp_VModel>();
        return std::make_unique<InfoNameEdit_VModel>();
    }

private slots:
    void tableAndColumns_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("team") << "CentralTeamDBModel" << "CentralTeam"
                              << QStringList{"id", "isDeleted", "name", "rowCount", "columnCount", "memberCount", "number"};
        QTest::newRow("seat") << "CentralSeatDBModel" << "CentralSeat"
                              << QStringList{"id", "isDeleted", "teamId", "name", "macBind", "macLimit", "ipBind",
                                             "ipLimit", "row", "column", "lastApplyName", "lastMac", "lastIp"};
        QTest::newRow("collected file")
            << "FileCollectionDBModel" << "FileCollection"
            << QStringList{"id", "isDeleted", "identity", "row", "column", "seatName", "md5Hex", "sha256Hex",
                           "fileBaseName", "fileCopy", "fileExt", "startPosition", "currentPosition", "totalSize",
                           "status", "createTime", "editTime", "accessTime", "saved", "savedTime", "batch", "number",
                           "fileName"};
    }

    // The stored table is named after the class and its columns follow the property order, also
    // when an older build's table lacks the later columns.
    void tableAndColumns()
    {
        QFETCH(QString, cls);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        auto record = make(cls);
        auto *model = static_cast<BaseDBModel *>(record.get());
        QCOMPARE(model->tableName(), table);
        QCOMPARE(model->columnNames(), columns);

        QTemporaryDir dir;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("records"));
            db.setDatabaseName(dir.filePath(QStringLiteral("k.db")));
            QVERIFY(db.open());
            QSqlQuery old(db);
            QVERIFY(old.exec(QStringLiteral("create table [%1] (id integer primary key autoincrement, isDeleted "
                                            "boolean, [%2] text)")
                                 .arg(table, columns.at(2))));
            QVERIFY(DbTableHelper::syncTable(table, model->metaObject(), db));
            QStringList stored;
            const QSqlRecord fields = db.record(table);
            for (int i = 0; i < fields.count(); ++i)
                stored << fields.fieldName(i);
            QCOMPARE(stored, columns);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("records"));
    }

    void settersAlwaysEmit_data()
    {
        QTest::addColumn<QString>("cls");
        for (const char *c : {"CentralTeamDBModel", "CentralSeatDBModel", "FileCollectionDBModel",
                              "InfoHandsUp_VModel", "InfoNameEdit_VModel"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    // Every property starts at 0, false or empty, and writing the value it already holds still
    // tells the views.
    void settersAlwaysEmit()
    {
        QFETCH(QString, cls);
        auto object = make(cls);
        const QMetaObject *meta = object->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QVariant initial = property.read(object.get());
            QVERIFY2(initial == QVariant(initial.type()), property.name());
            QSignalSpy spy(object.get(), property.notifySignal());
            QVERIFY(property.write(object.get(), initial));
            QVERIFY(property.write(object.get(), initial));
            QCOMPARE(spy.count(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(tst_CentralRecords)
#include "tst_CentralRecords.moc"
