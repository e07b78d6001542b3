#include "GuiWatchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// Named so that it is found in the stacks the watchdog prints. Blocks until the watchdog has
// printed its report (attaching gdb can take long on a loaded machine), at most `ms`.
__attribute__((noinline)) void blockTheGuiThreadOnPurpose(const GuiWatchdog &watchdog, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (watchdog.finishedReports() == 0 && clock.elapsed() < ms)
        QThread::msleep(10);
    std::printf("unblocked\n");
    std::fflush(stdout);
}

} // namespace

// The test drivers' watchdog, on a GUI thread blocked on purpose: it names the stall and prints
// every thread's stack, the blocked call among them, once; a GUI thread that turns prints nothing.
class tst_GuiWatchdog : public QObject
{
    Q_OBJECT

private:
    static QString runChild(int blockMs)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--block-gui-ms"), QString::number(blockMs)});
        if (!child.waitForFinished(240000))
            return QString();
        return QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    }

private slots:
    void blockedGuiThreadPrintsEveryStack()
    {
        const QString out = runChild(120000);
        QVERIFY2(out.contains(QStringLiteral("unblocked")), qPrintable(out));
        QCOMPARE(out.count(QStringLiteral("watchdog: GUI thread stalled for")), 1);
        QVERIFY2(out.contains(QStringLiteral("blockTheGuiThreadOnPurpose")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("watchdog: end of stacks")), qPrintable(out));
        // Every thread: the GUI thread and the watchdog's own at least.
        QVERIFY2(out.count(QRegularExpression(QStringLiteral("^Thread \\d+ "), QRegularExpression::MultilineOption)) >= 2,
                 qPrintable(out));
        std::fprintf(stderr, "--- what the watchdog printed\n%s\n", qPrintable(out));
    }

    void turningGuiThreadPrintsNothing()
    {
        const QString out = runChild(0);
        QVERIFY2(out.contains(QStringLiteral("unblocked")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("watchdog:")), qPrintable(out));
    }
};

int main(int argc, char **argv)
{
    // The child role: a GUI thread that blocks once its loop runs (until the watchdog reported,
    // at most the given time), watched with a one-second stall time, then turns a while and ends.
    if (argc == 3 && qstrcmp(argv[1], "--block-gui-ms") == 0) {
        QCoreApplication app(argc, argv);
        GuiWatchdog watchdog(1000);
        const int ms = QByteArray(argv[2]).toInt();
        QTimer::singleShot(100, [&watchdog, ms] {
            blockTheGuiThreadOnPurpose(watchdog, ms);
            QTimer::singleShot(1500, QCoreApplication::instance(), &QCoreApplication::quit);
        });
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    tst_GuiWatchdog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GuiWatchdog.moc"
