#include "platform/RunExe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Launches split their parameters as a shell would, but no shell ever reads them.
class tst_RunExe : public QObject
{
    Q_OBJECT
private slots:
    void splitsLikeAShell_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("blanks") << "  -a   -b\tc " << QStringList({"-a", "-b", "c"});
        QTest::newRow("double quotes") << "\"my file.txt\" -n" << QStringList({"my file.txt", "-n"});
        QTest::newRow("single quotes keep all") << "'a \"b\" \\c'" << QStringList({"a \"b\" \\c"});
        QTest::newRow("escapes in double quotes") << "\"say \\\"hi\\\" \\\\ \\n\"" << QStringList({"say \"hi\" \\ \\n"});
        QTest::newRow("backslash outside quotes") << "x\\ y \\'z" << QStringList({"x y", "'z"});
        QTest::newRow("quotes join a word") << "--name='A B'C" << QStringList({"--name=A BC"});
        QTest::newRow("empty quoted word") << "'' \"\" x" << QStringList({"", "", "x"});
        QTest::newRow("no expansion") << "$HOME *.txt a;rm b|c `id`" << QStringList({"$HOME", "*.txt", "a;rm", "b|c", "`id`"});
        QTest::newRow("unclosed quote runs to the end") << "'open end" << QStringList({"open end"});
        QTest::newRow("nothing") << "" << QStringList();
    }
    void splitsLikeAShell()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QCOMPARE(RunExeDetail::splitShellWords(line), words);
    }

    void launchesInTheGivenFolder()
    {
        QTemporaryDir work;
        QVERIFY(RunExe(QStringLiteral("/bin/true"), QString(), false, work.path()));
        QVERIFY(!RunExe(QStringLiteral("/bin/true"), QString(), false, work.path() + QStringLiteral("/missing")));
        // touch makes its arguments as files in the working folder: the names show how the line was
        // split, and ";" or "$HOME" stay text because no shell reads them.
        QVERIFY(RunExe(QStringLiteral("/usr/bin/touch"), QStringLiteral("\"two words\" 'a;b' $HOME x\\ y"), false,
                       work.path()));
        QTRY_COMPARE(QDir(work.path()).entryList(QDir::Files, QDir::Name),
                     QStringList({"$HOME", "a;b", "two words", "x y"}));
    }
};

QTEST_GUILESS_MAIN(tst_RunExe)
#include "tst_RunExe.moc"
