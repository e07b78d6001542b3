#pragma once

#include "../../history/TestDatabase.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "core/DbTableHelper.h"
#include "core/StorageGlobal.h"
#include "history/ILogClock.h"
#include "history/LogGlobal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

// A host clock the test moves by hand.
struct StepClock : ILogClock
{
    explicit StepClock(std::atomic<qint64> &now) : now(now) {}
    qint64 wallMSecs() override { return now.load(); }
    qint64 monotonicMSecs() override { return now.load(); }
    std::atomic<qint64> &now;
};

// A central's data as a fresh account has it: HOME in a temporary folder for the process (the
// data root is chosen once), a settings file emptied for each case, a database with the history
// and central tables, a session writer on it with a hand-moved clock, and a file-host folder.
struct CentralTestEnv
{
    CentralTestEnv()
    {
        static QTemporaryDir home;
        static const bool rooted = [] {
            qputenv("HOME", home.path().toLocal8Bit());
            qunsetenv("XDG_CONFIG_HOME");
            return StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false);
        }();
        Q_UNUSED(rooted);
        QFile::remove(settingsFile());
        CentralSeatDBModel seat;
        CentralTeamDBModel team;
        database.db.open();
        DbTableHelper::syncTable(seat.tableName(), seat.metaObject(), database.db);
        DbTableHelper::syncTable(team.tableName(), team.metaObject(), database.db);
        database.db.close();
        log.setDatabase(database.db);
        log.setClock(std::make_unique<StepClock>(now));
        ftpServer = database.dir.filePath(QStringLiteral("FtpServer"));
        QDir().mkpath(ftpServer);
    }

    QString settingsFile() const { return StorageGlobal::instance().configFilePath(); }

    // A tile of the loaded team at (row, column), named after its place.
    static CentralSeat_VModel *tile(int row, int column)
    {
        auto *t = new CentralSeat_VModel;
        t->setRow(row);
        t->setColumn(column);
        t->setName(QStringLiteral("S%1-%2").arg(row).arg(column));
        return t;
    }

    std::atomic<qint64> now{1700000000000LL};
    TestDatabase database;
    LogGlobal log;
    QString ftpServer;
};
