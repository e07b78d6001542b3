#include "classroom/central/roster/CentralSeat_VModel.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "files/distribute/central/DistributeItem_VModel.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// One file of a distribution round and one seat's progress row.
class tst_DistributeFile_VModel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    static QByteArray digest(const QByteArray &data, QCryptographicHash::Algorithm algorithm)
    {
        return QCryptographicHash::hash(data, algorithm);
    }
    template <typename A>
    static QByteArray bytes(const A &array)
    {
        return QByteArray(reinterpret_cast<const char *>(array.data()), int(array.size()));
    }

private slots:
    void setFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<uint>("pieces");
        QTest::newRow("1280 bytes -> 1 piece") << "a.bin" << 1280 << ".bin" << 1u;
        QTest::newRow("1281 bytes -> 2 pieces") << "b.tar.gz" << 1281 << ".gz" << 2u;
        QTest::newRow("no suffix") << "plain" << 3 * 1280 << "" << 3u;
        QTest::newRow("empty file") << "empty.txt" << 0 << ".txt" << 0u;
    }
    void setFile()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        const QString path = write(name, QByteArray(size, 'x'));
        DistributeFile_VModel file(path);
        QVERIFY(file.setFile());
        QCOMPARE(file.fileName(), name);
        QCOMPARE(file.fileDir(), dir.path());
        QTEST(file.ext(), "ext");
        QCOMPARE(file.totalSize(), qlonglong(size));
        QTEST(file.issueStockCount(), "pieces");
        QVERIFY(file.sourceFile()->isOpen());
        QVERIFY(!file.sourceFile()->isWritable());
        file.closeFile();
        QVERIFY(!file.sourceFile()->isOpen());
    }

    void missingFileDoesNotOpen()
    {
        DistributeFile_VModel file(dir.filePath(QStringLiteral("missing")));
        QVERIFY(!file.setFile());
        file.hashNow();
        QVERIFY(file.hashFinished());
        QVERIFY(!file.hashReady());
        QVERIFY(file.fileException());
    }

    void hashNowInCallersThread()
    {
        const QByteArray data = QByteArray(5000, 'q') + "tail";
        DistributeFile_VModel file(write(QStringLiteral("pic.png"), data));
        QVERIFY(file.setFile());
        QSignalSpy ended(&file, &DistributeFile_VModel::hashEnded);
        file.hashNow();
        QCOMPARE(ended.count(), 1);
        QVERIFY(file.hashFinished());
        QVERIFY(file.hashReady());
        QVERIFY(!file.fileException());
        QVERIFY(!file.isRunning());
        QCOMPARE(bytes(file.md5()), digest(data, QCryptographicHash::Md5));
        QCOMPARE(bytes(file.sha256()), digest(data, QCryptographicHash::Sha256));
    }

    void startHashOnOwnThread()
    {
        const QByteArray data(300000, 'z');
        DistributeFile_VModel file(write(QStringLiteral("big.bin"), data));
        QVERIFY(file.setFile());
        QSignalSpy ended(&file, &DistributeFile_VModel::hashEnded);
        file.startHash();
        QVERIFY(file.hashRunning());
        // A second start does nothing.
        file.startHash();
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.count(), 1);
        QVERIFY(file.hashFinished());
        QVERIFY(!file.hashRunning());
        QVERIFY(file.hashReady());
        QCOMPARE(bytes(file.md5()), digest(data, QCryptographicHash::Md5));
        QCOMPARE(bytes(file.sha256()), digest(data, QCryptographicHash::Sha256));
    }

    // A file deleted between setFile and the hash: hashing ends without hashes, marked failed.
    void vanishedFileEndsWithException()
    {
        const QString path = write(QStringLiteral("gone.bin"), QByteArray(10, 'g'));
        DistributeFile_VModel file(path);
        QVERIFY(file.setFile());
        file.closeFile();
        QVERIFY(QFile::remove(path));
        QSignalSpy exception(&file, &DistributeFile_VModel::fileExceptionChanged);
        QSignalSpy ended(&file, &DistributeFile_VModel::hashEnded);
        file.startHash();
        QVERIFY(ended.wait(20000));
        QVERIFY(file.hashFinished());
        QVERIFY(!file.hashReady());
        QVERIFY(file.fileException());
        QCOMPARE(exception.count(), 1);
    }

    // Stopping a long hash returns once the thread has ended; the file is then not hashed and no
    // end is reported.
    void stopHashEndsTheThread()
    {
        const QString path = dir.filePath(QStringLiteral("sparse.bin"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(2) << 30));
        }
        DistributeFile_VModel file(path);
        QVERIFY(file.setFile());
        QSignalSpy ended(&file, &DistributeFile_VModel::hashEnded);
        file.startHash();
        file.stopHash();
        QVERIFY(!file.isRunning());
        QVERIFY(!file.hashRunning());
        QVERIFY(!file.hashReady());
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 0);
        QFile::remove(path);
    }

    // Destroying a file while it hashes stops and joins the thread.
    void destroyWhileHashing()
    {
        const QString path = dir.filePath(QStringLiteral("sparse2.bin"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(2) << 30));
        }
        auto file = std::make_unique<DistributeFile_VModel>(path);
        QVERIFY(file->setFile());
        file->startHash();
        file.reset();
        QFile::remove(path);
    }

    void settersAlwaysEmit()
    {
        DistributeFile_VModel file(QStringLiteral("/x"));
        QSignalSpy skipped(&file, &DistributeFile_VModel::issueSkipedChanged);
        QSignalSpy completed(&file, &DistributeFile_VModel::completedCountChanged);
        file.setIssueSkiped(false);
        file.setCompletedCount(0);
        QCOMPARE(skipped.count(), 1);
        QCOMPARE(completed.count(), 1);

        DistributeItem_VModel row;
        QSignalSpy received(&row, &DistributeItem_VModel::receivedCountChanged);
        row.setReceivedCount(0);
        row.setReceivedCount(0);
        QCOMPARE(received.count(), 2);
    }

    // The properties, in the order the pages and the seat tile read them.
    void propertyOrder()
    {
        auto names = [](const QMetaObject &meta) {
            QStringList list;
            for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
                list << QString::fromLatin1(meta.property(i).name());
            return list.join(QLatin1Char(' '));
        };
        QCOMPARE(names(DistributeFile_VModel::staticMetaObject),
                 QStringLiteral("identity fileFullPath fileName fileDir ext totalSize issueStockCount "
                                "issueMulticastCount issueSkiped fileException targetCount completedCount failedCount offlineCount"));
        QCOMPARE(names(DistributeItem_VModel::staticMetaObject),
                 QStringLiteral("reported identity totalCount receivedCount receiveError order"));
    }

    void tileRowsSortedByOrder()
    {
        CentralSeat_VModel tile;
        const QList<QPair<quint32, int>> rows{{7, 2}, {3, 0}, {5, 1}};
        for (const auto &r : rows) {
            auto *item = new DistributeItem_VModel;
            item->setIdentity(r.first);
            item->setOrder(r.second);
            tile.insertDistributeItem(r.first, item);
        }
        QList<uint> identities;
        for (const QVariant &v : tile.distributeItems())
            identities << v.value<DistributeItem_VModel *>()->identity();
        QCOMPARE(identities, (QList<uint>{3, 5, 7}));
        QCOMPARE(tile.distributeItem(5)->order(), 1);
        QVERIFY(!tile.distributeItem(4));
        QPointer<DistributeItem_VModel> replaced = tile.distributeItem(5);
        tile.insertDistributeItem(5, new DistributeItem_VModel);
        QVERIFY(replaced.isNull());
        tile.clearDistributeItems();
        QVERIFY(tile.distributeItems().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_DistributeFile_VModel)
#include "tst_DistributeFile_VModel.moc"
