#pragma once

#include "SqliteCli.h"

#include "classroom/seat/FileReceiveDBModel.h"
#include "classroom/seat/FileReceiveModule.h"
#include "core/DbTableHelper.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <vector>

// A seat's received files in a temporary folder: the database with the FileReceive table on a
// connection of its own, the "FileReceive" folder the receiver writes into, the user's receive
// folder, and the receiver's stocks and stage as the list reads them. Lists made by the fixture
// share all of it, so a second list over the same folder is the program after a restart.
struct ReceiveFixture
{
    struct File
    {
        QString name;
        QByteArray bytes;
        qint64 held = -1; // bytes received so far; -1 for all
    };

    ReceiveFixture() : connection(QUuid::createUuid().toString())
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath());
        db.open();
        FileReceiveDBModel prototype;
        DbTableHelper::syncTable(prototype.tableName(), prototype.metaObject(), db);
        db.close();
        contentDir = root.filePath(QStringLiteral("Content"));
    }
    ~ReceiveFixture()
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }

    QString databasePath() const { return root.filePath(QStringLiteral("kestranel.db")); }
    QString receiveDir() const { return root.filePath(QStringLiteral("FileReceive")); }
    QStringList rows(const QString &sql) const { return sqliteRows(databasePath(), sql); }

    FileReceiveModule::Services services()
    {
        FileReceiveModule::Services s;
        s.database = db;
        s.databasePath = databasePath();
        s.receiveDir = receiveDir();
        s.contentDir = contentDir;
        s.findStock = [this](uint identity) -> std::optional<FileReceiveModule::ReceivedStock> {
            const FileStock *stock = stocks.find(identity);
            if (!stock)
                return std::nullopt;
            return FileReceiveModule::receivedStockOf(*stock);
        };
        s.stage = [this] { return stage; };
        s.setFolder = [this](const QString &folder) { folders << folder; };
        s.clock = [this] { return clock; };
        s.openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        s.share = [this](const QString &path, const QString &) { shared << path; };
        return s;
    }

    // A list over the fixture, loaded; with a receiver, it follows that receiver's round.
    std::unique_ptr<FileReceiveModule> makeList(FileReceiveHelper *receiver = nullptr)
    {
        auto list = std::make_unique<FileReceiveModule>(receiver);
        FileReceiveModule::Services s = services();
        if (receiver)
            FileReceiveModule::bindReceiver(s, receiver);
        list->setServices(s);
        list->initialize();
        if (!QTest::qWaitFor([&] { return !list->fileInitializing(); }, 10000))
            qWarning() << "list did not load";
        return list;
    }

    static QString hexKey(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()
                                   + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    QString dataFile(const QByteArray &bytes) const
    {
        return receiveDir() + QStringLiteral("/Default/") + hexKey(bytes);
    }

    // One distribution round as the receiver reports it: the round opens, each file is announced
    // (its data file written as far as it is held), the multicast stage starts, every file
    // completes unless it is held only in part, and the round ends unless `end` is false.
    void deliver(FileReceiveModule &list, const QList<File> &files, bool end = true)
    {
        std::vector<quint32> ids;
        for (int i = 0; i < files.size(); ++i)
            ids.push_back(nextIdentity + quint32(i));
        list.Begin(ids, 9);
        stage = 1;
        list.onStaged();
        for (int i = 0; i < files.size(); ++i) {
            const File &f = files.at(i);
            const qint64 held = f.held < 0 ? f.bytes.size() : f.held;
            const QString path = dataFile(f.bytes);
            QDir().mkpath(QFileInfo(path).path());
            QFile data(path);
            data.open(QIODevice::WriteOnly | QIODevice::Truncate);
            data.write(f.bytes.left(int(held)));
            data.resize(f.bytes.size());
            data.close();
            FileStock *stock = stocks.create(ids[size_t(i)], quint64(f.bytes.size()), nullptr);
            QVERIFY(stock);
            const QByteArray md5 = QCryptographicHash::hash(f.bytes, QCryptographicHash::Md5);
            const QByteArray sha = QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha256);
            std::copy(md5.cbegin(), md5.cend(), stock->md5.begin());
            std::copy(sha.cbegin(), sha.cend(), stock->sha256.begin());
            stock->receivedName = f.name;
            list.onFileProgressed(ids[size_t(i)], 0, 0);
        }
        stage = 2;
        list.onStaged();
        for (int i = 0; i < files.size(); ++i) {
            const File &f = files.at(i);
            const qint64 held = f.held < 0 ? f.bytes.size() : f.held;
            list.onFileProgressed(ids[size_t(i)], uint(pieces(held)), held);
        }
        nextIdentity += quint32(files.size());
        clock += 60000;
        if (end) {
            stage = 0;
            list.onStaged();
            list.End();
        }
    }
    static qint64 pieces(qint64 bytes) { return (bytes + 1279) / 1280; }

    QTemporaryDir root;
    QString connection;
    QSqlDatabase db;
    QString contentDir;
    FileStockManager stocks; // the receiver's receiving store
    int stage = 0;
    qint64 clock = 1715302800000;
    quint32 nextIdentity = 1;
    QStringList folders;
    QList<QUrl> opened;
    QStringList shared;
};
