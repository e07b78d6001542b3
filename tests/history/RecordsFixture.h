#pragma once

#include "TestStore.h"

#include "core/DbTableHelper.h"
#include "core/StorageGlobal.h"
#include "history/DbCollectionLog.h"
#include "history/HistoryDBModel.h"
#include "files/link/DownloadResumeRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariantMap>

// A history of 60 entries in three sessions, with every detail row, in the process's data root:
//   batch 1, central, team "一班", 2024-03-04: Begin, 18 activities (sign-in, responder, vote,
//            true/false in turn), End;
//   batch 2, seat,    team "二班", 2024-03-05: Begin, 19 answers (sign-in, responder, vote,
//            true/false in turn), the last at 23:59:59.999;
//   batch 3, central, team "一班", 2024-03-06 from 00:00:00.000, as batch 1.
// Central vote runs 4 and 8 of batch 1 share the picture "shared.png", run 12 has "solo.png";
// seat votes name "seat-vote.png" (with its side file); both Begin entries of central batches
// name an announcement key.
struct RecordsFixture
{
    static constexpr qint64 Identity1 = 20240304080000000LL;
    static constexpr qint64 Identity2 = 20240305080000000LL;
    static constexpr qint64 Identity3 = 20240306000000000LL;

    explicit RecordsFixture(TestStore &store)
    {
        QSqlDatabase db = StorageGlobal::instance().database();
        DbCollectionLog collection;
        collection.createModels();
        db.open();
        for (BaseDBModel *prototype : collection.models()) {
            DbTableHelper::syncTable(prototype->tableName(), prototype->metaObject(), db);
            if (!store.tables.contains(prototype->tableName()))
                store.tables << prototype->tableName();
        }
        HistoryDBModel history;
        DbTableHelper::syncTable(history.tableName(), history.metaObject(), db);
        store.tables << history.tableName();
        db.close();
    }

    static QString pictures() { return StorageGlobal::instance().collectContent()->activityPicturesDir(); }
    static QString receive() { return StorageGlobal::instance().receiveContent()->fileReceiveDir(); }
    static QString announcements() { return StorageGlobal::instance().collectContent()->ftpServerDir() + "/Announcement"; }
    static QString key(char c) { return QString(96, QLatin1Char(c)); }
    static qint64 at(const char *dateTime)
    {
        return QDateTime::fromString(QString::fromLatin1(dateTime), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
            .toMSecsSinceEpoch();
    }

    static bool insert(const QString &table, const QVariantMap &values)
    {
        QStringList columns{QStringLiteral("isDeleted")};
        QStringList marks{QStringLiteral("0")};
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            columns << QStringLiteral("[") + it.key() + QStringLiteral("]");
            marks << QStringLiteral(":") + it.key();
        }
        // Inside seed() the database is open already, in one transaction.
        QSqlDatabase db = StorageGlobal::instance().database();
        const bool openHere = !db.isOpen();
        if (openHere)
            db.open();
        bool ok = false;
        {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("insert into [%1] (%2) values (%3)")
                              .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                query.bindValue(QStringLiteral(":") + it.key(), it.value());
            ok = query.exec();
        }
        if (openHere)
            db.close();
        return ok;
    }

    static void entry(qint64 identity, qint64 batch, int number, bool seat, int type, qint64 time,
                      const QString &file = QString())
    {
        insert(QStringLiteral("LogItem"), {{"identity", identity}, {"batch", batch}, {"number", number},
                                           {"cooperation", seat}, {"logType", type}, {"logTime", time},
                                           {"editTime", 0}, {"fileExist", !file.isEmpty()}, {"fileName", file}});
        const QVariantMap keys{{"identity", identity}, {"batch", batch}, {"number", number}};
        auto with = [&keys](QVariantMap more) {
            for (auto it = keys.cbegin(); it != keys.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        switch (type) {
        case 1: insert("LogBegin", with({{"row", seat ? 1 : 0}, {"column", seat ? 2 : 0}})); break;
        case 2: insert("LogSignIn", with({{"rank", 2}})); break;
        case 3:
            insert("LogSignInActivity", with({{"signedInCount", 2}, {"totalCount", 3}}));
            for (int r = 1; r <= 2; ++r)
                insert("LogSignInActivitySubmit", with({{"rank", r}, {"row", 1}, {"column", r}}));
            break;
        case 4: insert("LogResponder", with({{"rank", 1}, {"content", "抢答题"}})); break;
        case 5:
            insert("LogResponderActivity", with({{"content", "抢答题"}}));
            for (int r = 1; r <= 2; ++r)
                insert("LogResponderActivitySubmit", with({{"rank", r}, {"row", 1}, {"column", r}}));
            break;
        case 6:
            insert("LogVote", with({{"topic", "投票题"}}));
            for (int c = 0; c < 3; ++c)
                insert("LogVoteOption", with({{"choiceIndex", c}, {"content", QString("选项%1").arg(c)}}));
            break;
        case 7:
            insert("LogVoteActivity", with({{"topic", "投票题"}, {"optionCount", 3}}));
            for (int c = 0; c < 3; ++c)
                insert("LogVoteActivityOption", with({{"choiceIndex", c}, {"content", QString("选项%1").arg(c)}}));
            for (int r = 1; r <= 2; ++r)
                insert("LogVoteActivitySubmit", with({{"rank", r}, {"row", 1}, {"column", r}, {"choiceBuffer", 0}}));
            break;
        case 8: insert("LogTrueOrFalse", with({{"content", "判断题"}})); break;
        case 9:
            insert("LogTrueOrFalseActivity", with({{"content", "判断题"}}));
            for (int r = 1; r <= 2; ++r)
                insert("LogTrueOrFalseActivitySubmit", with({{"rank", r}, {"row", 1}, {"column", r}}));
            break;
        case 10: insert("LogEnd", with({{"duration", 3600000}})); break;
        default: break;
        }
    }

    static void session(qint64 identity, qint64 batch, bool seat, const QString &team, qint64 start,
                        const QString &announcement)
    {
        insert("LogTeam", {{"identity", identity}, {"batch", batch}, {"teamName", team}, {"memberCount", 3}});
        for (int c = 1; c <= 3; ++c)
            insert("LogMember", {{"identity", identity}, {"batch", batch}, {"name", QString("学生%1").arg(c)},
                                 {"row", 1}, {"column", c}});
        entry(identity, batch, 1, seat, 1, start, announcement);
        const int central[] = {3, 5, 7, 9};
        const int own[] = {2, 4, 6, 8};
        const int last = seat ? 20 : 19;
        for (int n = 2; n <= last; ++n) {
            const int type = seat ? own[(n - 2) % 4] : central[(n - 2) % 4];
            QString file;
            if (type == 6)
                file = QStringLiteral("seat-vote.png");
            if (type == 7 && batch == 1)
                file = (n == 4 || n == 8) ? QStringLiteral("shared.png") : (n == 12 ? QStringLiteral("solo.png") : QString());
            // The seat's last answer closes its day.
            const qint64 time = (seat && n == last) ? at("2024-03-05 23:59:59.999") : start + n * 60000LL;
            entry(identity, batch, n, seat, type, time, file);
        }
        if (!seat)
            entry(identity, batch, 20, false, 10, start + 21 * 60000LL);
    }

    void seed()
    {
        // Some 300 rows: one open and one transaction for all, not one of each per row.
        QSqlDatabase db = StorageGlobal::instance().database();
        db.open();
        db.transaction();
        session(Identity1, 1, false, QStringLiteral("一班"), at("2024-03-04 08:00:00.000"), key('a'));
        session(Identity2, 2, true, QStringLiteral("二班"), at("2024-03-05 08:00:00.000"), QString());
        session(Identity3, 3, false, QStringLiteral("一班"), at("2024-03-06 00:00:00.000"), key('b'));
        db.commit();
        db.close();
        QDir().mkpath(pictures());
        for (const char *name : {"shared.png", "solo.png"})
            writeFile(pictures() + "/" + name);
        const DownloadResumeRecord seatVote(receive(), QStringLiteral("Vote"), QStringLiteral("seat-vote.png"));
        QDir().mkpath(receive() + "/Vote/FileMeta");
        writeFile(seatVote.dataPath());
        writeFile(seatVote.metaPath());
        QDir().mkpath(announcements());
        writeFile(announcements() + "/" + key('a'));
        writeFile(announcements() + "/" + key('b'));
    }

    static void writeFile(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
};
