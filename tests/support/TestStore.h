#pragma once

#include "core/BaseDBModel.h"
#include "core/StorageGlobal.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

// The process's data root in a temporary HOME, with the tables of the given record classes. The
// root is chosen once per process; empty() wipes the tables and the settings file between cases.
struct TestStore
{
    explicit TestStore(const QList<BaseDBModel *> &prototypes)
    {
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        StorageGlobal::instance().open(QStringLiteral("VorelindKestranelData"), prototypes, false);
        for (BaseDBModel *prototype : prototypes)
            tables << prototype->tableName();
        qDeleteAll(prototypes);
    }

    static QString databaseFile() { return StorageGlobal::instance().databasePath(); }
    static QString settingsFile() { return StorageGlobal::instance().configFilePath(); }

    void empty() const
    {
        QSqlDatabase db = StorageGlobal::instance().database();
        db.open();
        for (const QString &table : tables)
            QSqlQuery(db).exec(QStringLiteral("delete from [%1]").arg(table));
        db.close();
        QFile::remove(settingsFile());
    }

    QTemporaryDir home;
    QStringList tables;
};
