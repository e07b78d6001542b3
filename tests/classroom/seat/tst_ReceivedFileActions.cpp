// Where the actions of the received-files page look for a row's files: the stored digests and
// saved name of a row are outside input (the table may have been edited), so a path is only ever
// made inside the folder it belongs to, and otherwise none is made at all.
#include "classroom/seat/FileReceiveTable.h"
#include "classroom/seat/FileReceive_VModel.h"
#include "classroom/seat/ReceivedFileActions.h"

#include <QtTest>

class tst_ReceivedFileActions : public QObject
{
    Q_OBJECT
private slots:
    void pathsStayInsideTheirFolders_data()
    {
        const QString md5(32, QLatin1Char('a'));
        const QString sha(64, QLatin1Char('0'));
        QTest::addColumn<QString>("md5Hex");
        QTest::addColumn<QString>("sha256Hex");
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<QString>("data");  // below the received-files folder, empty for none
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("saved"); // below the user's receive folder, empty for none
        QTest::newRow("digests and a plain name") << md5 << sha << "a.txt" << "Default/" + md5 + sha
                                                  << "Default/FileMeta/" + md5 + sha << "a.txt";
        QTest::newRow("upper-case digest") << md5.toUpper() << sha << "a.txt" << "" << "" << "a.txt";
        QTest::newRow("short digest") << md5.left(31) << sha << "a.txt" << "" << "" << "a.txt";
        QTest::newRow("digest climbing out") << QString("../").repeated(10) + ".." << sha << "a.txt" << ""
                                             << "" << "a.txt";
        QTest::newRow("saved name climbing out") << md5 << sha << "../a.txt" << "Default/" + md5 + sha
                                                 << "Default/FileMeta/" + md5 + sha << "";
        QTest::newRow("saved name with a folder") << md5 << sha << "x/a.txt" << "Default/" + md5 + sha
                                                  << "Default/FileMeta/" + md5 + sha << "";
        QTest::newRow("no saved name") << md5 << sha << "" << "Default/" + md5 + sha
                                       << "Default/FileMeta/" + md5 + sha << "";
    }
    void pathsStayInsideTheirFolders()
    {
        QFETCH(QString, md5Hex);
        QFETCH(QString, sha256Hex);
        QFETCH(QString, savedName);
        QFETCH(QString, data);
        QFETCH(QString, meta);
        QFETCH(QString, saved);
        FileReceiveTable table;
        ReceivedFileActions actions(table);
        const QString receiveDir = QStringLiteral("/home/u/FileReceive");
        const QString contentDir = QStringLiteral("/home/u/Received");
        actions.setFolders(receiveDir, contentDir);
        FileReceive_VModel row;
        row.setMd5Hex(md5Hex);
        row.setSha256Hex(sha256Hex);
        row.setSavedBaseName(savedName);
        const auto under = [](const QString &folder, const QString &leaf) {
            return leaf.isEmpty() ? QString() : folder + QLatin1Char('/') + leaf;
        };
        QCOMPARE(actions.dataPath(row), under(receiveDir, data));
        QCOMPARE(actions.metaPath(row), under(receiveDir, meta));
        QCOMPARE(actions.savedPath(row), under(contentDir, saved));
    }
};

QTEST_GUILESS_MAIN(tst_ReceivedFileActions)
#include "tst_ReceivedFileActions.moc"
