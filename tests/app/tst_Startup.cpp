#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Starts the real program on its own X display with a fresh HOME, as a first start on a new account.
class tst_Startup : public QObject
{
    Q_OBJECT

private:
    // Waits for the condition while the program runs: a program that died (a start-up check that
    // stops it, a crash) ends the wait at once.
    static bool waitFor(QProcess &program, const std::function<bool()> &condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (program.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
                return false;
            program.waitForFinished(100);
        }
        return true;
    }

    // What a failed wait says: what did not come, and whether the program had died.
    static QByteArray failure(const char *what, const QProcess &program)
    {
        QByteArray text(what);
        if (program.state() == QProcess::NotRunning)
            text += program.exitStatus() == QProcess::CrashExit
                        ? QByteArray(": the program crashed")
                        : QByteArray(": the program exited with code ") + QByteArray::number(program.exitCode());
        return text;
    }

    static QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void firstStartCreatesStoreAndShowsLauncher_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("closed with the window manager's button") << false;
        // A logout or a shutdown ends the session's programs so.
        QTest::newRow("ended by SIGTERM") << true;
    }

    void firstStartCreatesStoreAndShowsLauncher()
    {
        QFETCH(bool, bySignal);
        QTemporaryDir home;
        QTemporaryDir work;
        QVERIFY(home.isValid() && work.isValid());
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));

        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work.path());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(KESTRANEL_EXECUTABLE), QStringList());
        QVERIFY(program.waitForStarted());

        const QString root = home.filePath(QStringLiteral("Documents/VorelindKestranelData"));
        const QString db = root + QStringLiteral("/DataCatalog/kestranel.db");
        const QString ini = root + QStringLiteral("/config.ini");
        QVERIFY2(waitFor(program, [&] { return QFile::exists(db) && QFile::exists(ini); }, 60000),
                 failure("store not created", program).constData());

        QString windows;
        QVERIFY2(waitFor(program, [&] {
                     windows = run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("Vorkesta")});
                     return !windows.isEmpty();
                 }, 60000),
                 failure("launcher window not shown", program).constData());
        const QString geometry = run(QStringLiteral("xdotool"),
                                     {QStringLiteral("getwindowgeometry"), windows.split('\n').first()});
        QVERIFY2(geometry.contains(QStringLiteral("355x666")), qPrintable(geometry));

        // Every record class has its table by the time the launcher shows.
        const QStringList tables = run(QStringLiteral("sqlite3"), {db, QStringLiteral(".tables")})
                                       .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const char *table : {"History", "LogBegin", "LogVoteActivitySubmit", "TemplateVoteOption"})
            QVERIFY2(tables.contains(QLatin1String(table)), table);

        // Close the way a user does with the window manager's button. A close that reaches the
        // window before it handles events is lost, as it would be for a user, so ask again. The
        // system's request to end is sent once: it ends the program as that close does.
        bool finished = false;
        if (bySignal) {
            program.terminate();
            finished = program.waitForFinished(30000);
        } else {
            for (int attempt = 0; attempt < 12 && !finished; ++attempt) {
                run(QStringLiteral(X11CLOSE_EXECUTABLE), {QStringLiteral("Vorkesta")});
                finished = program.waitForFinished(5000);
            }
        }
        QVERIFY2(finished, "program did not exit after its window closed or SIGTERM");
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, "the program died of a signal instead of ending");
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("project.dmp"))));
        // Its settings were left whole: no writer's lock or temporary file beside them.
        QCOMPARE(QDir(root).entryList({QStringLiteral("config.ini*")}, QDir::Files), QStringList{"config.ini"});
    }
};

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_Startup.moc"
