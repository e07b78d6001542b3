#pragma once

#include "../../history/TestDatabase.h"

#include "core/StorageGlobal.h"
#include "history/ContentKey.h"
#include "history/LogGlobal.h"
#include "files/link/DownloadResumeRecord.h"
#include "net/wire/SeatComData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A seat's data as a fresh account has it: HOME in a temporary folder for the process (the data
// root is chosen once), a settings file emptied for each case, a database with the history
// tables, and the "FtpClient" folder.
struct SeatTestEnv
{
    SeatTestEnv()
    {
        static QTemporaryDir home;
        static const bool rooted = [] {
            qputenv("HOME", home.path().toLocal8Bit());
            qunsetenv("XDG_CONFIG_HOME");
            return StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false);
        }();
        Q_UNUSED(rooted);
        QFile::remove(settingsFile());
        log.setDatabase(database.db);
        ftpClient = database.dir.filePath(QStringLiteral("FtpClient"));
        QDir().mkpath(ftpClient);
    }

    QString settingsFile() const { return StorageGlobal::instance().configFilePath(); }

    // Stores a chart as a complete download in "Team" and returns its key.
    QString storeChart(const SeatComData &chart) const { return storeFile(QStringLiteral("Team"), chart.toByteArray()); }

    QString storeFile(const QString &sub, const QByteArray &bytes) const
    {
        unsigned char md5[16];
        unsigned char sha[32];
        const QString key = ContentKey::of(bytes, md5, sha);
        QDir().mkpath(ftpClient + QLatin1Char('/') + sub);
        DownloadResumeRecord place(ftpClient, sub, key);
        QFile file(place.dataPath());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        place.setHashes(md5, sha);
        place.totalSize = place.offset = quint64(bytes.size());
        place.save();
        return key;
    }

    static SeatComData chart(int rows, int columns, bool everySeat)
    {
        SeatComData c;
        c.rowCount = quint32(rows);
        c.columnCount = quint32(columns);
        c.teamName.setText(QStringLiteral("Class 3"));
        c.userName.setText(QStringLiteral("Teacher Li"));
        for (int r = 1; r <= rows; ++r)
            for (int col = 1; col <= columns; ++col)
                if (everySeat || (r + col) % 2 == 0)
                    c.seats.append(SeatData(quint32(r), quint32(col), QStringLiteral("S%1-%2").arg(r).arg(col)));
        return c;
    }

    TestDatabase database;
    LogGlobal log;
    QString ftpClient;
};
