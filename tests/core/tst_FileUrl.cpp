#include "core/FileUrl.h"

#include <QtTest>

class tst_FileUrl : public QObject
{
    Q_OBJECT

private slots:
    void toLocalPath_data();
    void toLocalPath();
};

void tst_FileUrl::toLocalPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");

    QTest::newRow("file url") << "file:///tmp/a.txt" << "/tmp/a.txt";
    QTest::newRow("drive url") << "file:///C:/dir/a.txt" << "C:/dir/a.txt";
    QTest::newRow("space as the dialog writes it") << "file:///tmp/a%20b.txt" << "/tmp/a b.txt";
    QTest::newRow("utf-8 name") << "file:///tmp/%E4%BD%9C%E4%B8%9A.docx" << QString::fromUtf8("/tmp/作业.docx");
    QTest::newRow("escaped percent") << "file:///tmp/100%25.txt" << "/tmp/100%.txt";
    QTest::newRow("plain path with a percent") << "/tmp/100%20.txt" << "/tmp/100%20.txt";
    QTest::newRow("other scheme unchanged") << "http://host/a%20b" << "http://host/a%20b";
    QTest::newRow("prefix is case-sensitive") << "FILE:///tmp/a" << "FILE:///tmp/a";
}

void tst_FileUrl::toLocalPath()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    QCOMPARE(FileUrl::toLocalPath(text), path);
}

QTEST_GUILESS_MAIN(tst_FileUrl)
#include "tst_FileUrl.moc"
