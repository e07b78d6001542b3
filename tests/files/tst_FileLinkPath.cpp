#include "files/link/FileLinkPath.h"

#include <QtTest>

class tst_FileLinkPath : public QObject
{
    Q_OBJECT

private slots:
    void components_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<bool>("plain");
        QTest::newRow("name") << "report.docx" << false << true;
        QTest::newRow("unicode name") << QString::fromUtf8("作业 1.docx") << false << true;
        QTest::newRow("dots inside") << "a..b" << false << true;
        QTest::newRow("empty folder allowed") << "" << true << true;
        QTest::newRow("empty name refused") << "" << false << false;
        QTest::newRow(".") << "." << true << false;
        QTest::newRow("..") << ".." << true << false;
        QTest::newRow("slash") << "a/b" << true << false;
        QTest::newRow("leading slash") << "/etc" << true << false;
        QTest::newRow("backslash") << "a\\b" << true << false;
        QTest::newRow("drive colon") << "C:x" << true << false;
        QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << true << false;
        QTest::newRow("newline") << "a\nb" << true << false;
        QTest::newRow("DEL") << "a\x7f" << true << false;
        QTest::newRow("sidecar folder") << "FileMeta" << true << false;
        QTest::newRow("255 bytes") << QString(255, QLatin1Char('n')) << false << true;
        QTest::newRow("256 bytes") << QString(256, QLatin1Char('n')) << false << false;
        QTest::newRow("86 three-byte characters") << QString(86, QChar(0x4F5C)) << false << false;
    }
    void components()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowEmpty);
        QFETCH(bool, plain);
        QCOMPARE(FileLinkPath::isPlainComponent(text, allowEmpty), plain);
    }

    void joinStaysInside_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Team" << "a.bin" << "/srv/FtpServer/Team/a.bin";
        QTest::newRow("root") << "" << "chart" << "/srv/FtpServer/chart";
        QTest::newRow("seat folder") << "42/Seat_3_7" << "r.docx" << "/srv/FtpServer/42/Seat_3_7/r.docx";
        QTest::newRow("climbs out") << "" << "../secret" << "";
        QTest::newRow("climbs out through sub") << "Team/../.." << "x" << "";
        QTest::newRow("sibling with common prefix") << "../FtpServer2" << "x" << "";
        QTest::newRow("the base itself") << "" << "." << "";
        QTest::newRow("absolute name") << "" << "/etc/passwd" << "/srv/FtpServer/etc/passwd";
    }
    void joinStaysInside()
    {
        QFETCH(QString, sub);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(FileLinkPath::joinInside(QStringLiteral("/srv/FtpServer"), sub, name), expected);
    }
};

QTEST_APPLESS_MAIN(tst_FileLinkPath)
#include "tst_FileLinkPath.moc"
