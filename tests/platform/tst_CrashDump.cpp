#include "platform/CrashDump.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// A child process that dies of a fatal signal leaves "project.dmp" in its working directory,
// wherever that is, and still dies of the same signal.
class tst_CrashDump : public QObject
{
    Q_OBJECT

private slots:
    void dumpWritten_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("segmentation fault") << int(SIGSEGV);
        QTest::newRow("abort") << int(SIGABRT);
        QTest::newRow("bus error") << int(SIGBUS);
    }
    void dumpWritten()
    {
        QFETCH(int, signal);
        QTemporaryDir workDir;
        QVERIFY(workDir.isValid());
        const QByteArray path = QFile::encodeName(workDir.path());

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (chdir(path.constData()) != 0)
                _exit(3);
            CrashDump::install("project.dmp");
            raise(signal);
            _exit(4);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), "the child must still die of its signal");
        QCOMPARE(WTERMSIG(status), signal);

        QFile dump(workDir.filePath(QStringLiteral("project.dmp")));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray text = dump.readAll();
        QVERIFY(text.startsWith("kestranel crash dump\nsignal " + QByteArray::number(signal) + "\n"));
        QVERIFY(text.contains("backtrace\n"));
    }
};

QTEST_GUILESS_MAIN(tst_CrashDump)
#include "tst_CrashDump.moc"
