#include "platform/ProcessExit.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_LEAK_CHECK 1
#endif
#endif

namespace {

const char *g_marker = nullptr;

// What a loaded library's exit-time teardown would do.
void teardownAtExit()
{
    if (FILE *file = std::fopen(g_marker, "w"))
        std::fclose(file);
}

__attribute__((noinline)) void loseMemory()
{
    char *lost = new char[64];
    std::memset(lost, 1, 64);
    std::printf("lost %d\n", int(lost[3]));
}

// The child: leaves with code after writing to the file written without a flush, having set up an
// exit-time teardown that would leave the file marker; with leak, loses some memory first.
[[noreturn]] void child(const char *written, const char *marker, int code, bool leak)
{
    g_marker = marker;
    std::atexit(teardownAtExit);
    FILE *file = std::fopen(written, "w");
    if (!file)
        _exit(99);
    // Stays in the stream's buffer: no newline, no flush.
    std::fputs("last words", file);
    if (leak)
        loseMemory();
    ProcessExit::leave(code);
}

} // namespace

// A process ends with its code and everything it wrote, and without the exit-time teardown of the
// libraries it loaded; a build with the leak checker still fails on a leak.
class tst_ProcessExit : public QObject
{
    Q_OBJECT

private slots:
    void leave_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("leak");
        QTest::newRow("code and unflushed output kept") << 7 << false;
        QTest::newRow("code zero") << 0 << false;
#ifdef TEST_LEAK_CHECK
        if (!qgetenv("ASAN_OPTIONS").contains("detect_leaks=0"))
            QTest::newRow("leak still fails the run") << 0 << true;
#endif
    }
    void leave()
    {
        QFETCH(int, code);
        QFETCH(bool, leak);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString written = dir.filePath(QStringLiteral("written"));
        const QString marker = dir.filePath(QStringLiteral("teardown"));

        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--leave"), written, marker, QString::number(code),
                       leak ? QStringLiteral("leak") : QStringLiteral("clean")});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        if (leak)
            QVERIFY2(process.exitCode() != 0, "a leak must still fail the run");
        else
            QCOMPARE(process.exitCode(), code);
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("last words"));
        QVERIFY2(!QFile::exists(marker), "the exit-time teardown ran");
    }
};

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--leave") == 0)
        child(argv[2], argv[3], std::atoi(argv[4]), std::strcmp(argv[5], "leak") == 0);
    QCoreApplication app(argc, argv);
    tst_ProcessExit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ProcessExit.moc"
