#include "core/ConfigHelper.h"
#include "core/SettingsFileGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The lock Qt writes the settings file under, and the temporary file it writes through, as a
// writer killed at the wrong moment leaves them: a lock whose owner is gone is taken over at once,
// one whose owner lives stays, and stray temporary files go.
class tst_SettingsFileGuard : public QObject
{
    Q_OBJECT

private:
    // A process that creates the lock file and locks it as Qt's writer does (exclusive create,
    // then flock), without writing into it yet: this test program in its holder role.
    // Started and holding when this returns.
    static std::unique_ptr<QProcess> holdLock(const QString &lockPath)
    {
        auto holder = std::make_unique<QProcess>();
        holder->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), lockPath});
        if (!holder->waitForStarted() || !holder->waitForReadyRead(30000))
            return nullptr;
        return holder;
    }

    // The process id of a process that has ended.
    static qint64 endedProcessId()
    {
        QProcess p;
        p.start(QStringLiteral("true"), QStringList());
        p.waitForStarted();
        const qint64 pid = p.processId();
        p.waitForFinished();
        return pid;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

private slots:
    void orphanedLock_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("removed");
        const QByteArray host = QSysInfo::machineHostName().toLocal8Bit();
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        QTest::newRow("no lock -> nothing") << "none" << false;
        QTest::newRow("empty, writer killed before writing -> taken over") << "killed" << true;
        QTest::newRow("empty, unlocked -> taken over") << "empty" << true;
        QTest::newRow("no process id -> taken over") << "text:junk\n" << true;
        QTest::newRow("process id 0 -> taken over") << QString::fromLatin1("text:0\nkestranel\n" + host + "\n") << true;
        QTest::newRow("process of this host gone -> taken over") << "ended" << true;
        QTest::newRow("live process named, unlocked -> kept") << QString::fromLatin1("text:" + self + "\nx\n" + host + "\n")
                                                             << false;
        QTest::newRow("gone process of another host -> kept") << "ended-elsewhere" << false;
        QTest::newRow("held by a live writer, empty -> kept") << "held" << false;
    }
    void orphanedLock()
    {
        QFETCH(QString, lock);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString settings = dir.filePath(QStringLiteral("config.ini"));
        const QString lockPath = settings + QStringLiteral(".lock");
        std::unique_ptr<QProcess> holder;
        const QByteArray host = QSysInfo::machineHostName().toLocal8Bit();
        if (lock == QLatin1String("killed") || lock == QLatin1String("held")) {
            holder = holdLock(lockPath);
            QVERIFY(holder);
            if (lock == QLatin1String("killed")) {
                holder->kill();
                QVERIFY(holder->waitForFinished());
            }
        } else if (lock == QLatin1String("empty")) {
            writeFile(lockPath, QByteArray());
        } else if (lock == QLatin1String("ended")) {
            writeFile(lockPath, QByteArray::number(endedProcessId()) + "\nkestranel\n" + host + "\n");
        } else if (lock == QLatin1String("ended-elsewhere")) {
            writeFile(lockPath, QByteArray::number(endedProcessId()) + "\nkestranel\nanother-host\n");
        } else if (lock.startsWith(QLatin1String("text:"))) {
            writeFile(lockPath, lock.mid(5).toLocal8Bit());
        }

        QCOMPARE(SettingsFileGuard::releaseOrphanedLock(settings), removed);
        QCOMPARE(QFile::exists(lockPath), lock != QLatin1String("none") && !removed);
        if (holder) {
            holder->kill();
            holder->waitForFinished();
        }
    }

    // A writer killed between creating the lock and writing into it: the next save takes the lock
    // over at once instead of waiting until it is 30 s old.
    void saveAfterKilledWriter()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString settings = dir.filePath(QStringLiteral("config.ini"));
        std::unique_ptr<QProcess> writer = holdLock(settings + QStringLiteral(".lock"));
        QVERIFY(writer);
        writer->kill();
        QVERIFY(writer->waitForFinished());
        QCOMPARE(QFileInfo(settings + QStringLiteral(".lock")).size(), qint64(0));

        QElapsedTimer clock;
        clock.start();
        std::future<bool> saved = std::async(std::launch::async, [&settings] {
            ConfigHelper section(ConfigHelper::keySet("NavigationInfoTypes"), settings);
            return section.write(ConfigHelper::NavigationInfoTypes::LaunchNumber, QStringLiteral("7"), true);
        });
        // Far below the 30 s a stale lock is waited for: the save did not wait for it.
        QVERIFY2(saved.wait_for(std::chrono::seconds(10)) == std::future_status::ready,
                 "the save waited for the killed writer's lock");
        QVERIFY(saved.get());
        qInfo("save after a writer killed between lock and write: %lld ms", clock.elapsed());
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("Navigation/LaunchNumber")).toString(),
                 QStringLiteral("7"));
        QVERIFY(!QFile::exists(settings + QStringLiteral(".lock")));
    }

    void strayTemporaries()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString settings = dir.filePath(QStringLiteral("config.ini"));
        writeFile(settings, "[Navigation]\nLaunchNumber=1\n");
        for (const char *name : {"config.ini.aB3dE9", "config.ini.Zz0000", "config.ini.lock.x", "config.ini.ab",
                                 "config.ini.abc-ef", "other.ini.aB3dE9", "kestranel.db"})
            writeFile(dir.filePath(QLatin1String(name)), "x");

        // A live writer holds the lock: its temporary file may be in use, nothing is removed.
        std::unique_ptr<QProcess> writer = holdLock(settings + QStringLiteral(".lock"));
        QVERIFY(writer);
        writeFile(settings + QStringLiteral(".lock"), QByteArray::number(writer->processId()) + "\ntst_SettingsFileGuard\n"
                                                          + QSysInfo::machineHostName().toLocal8Bit() + "\n");
        SettingsFileGuard::tidy(settings);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("config.ini.aB3dE9"))));
        writer->kill();
        QVERIFY(writer->waitForFinished());

        SettingsFileGuard::tidy(settings);
        QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left, QStringList({"config.ini", "config.ini.ab", "config.ini.abc-ef", "config.ini.lock.x",
                                    "kestranel.db", "other.ini.aB3dE9"}));
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("Navigation/LaunchNumber")).toInt(), 1);
    }
};

int main(int argc, char **argv)
{
    // The holder role: create and lock, say so, then wait to be killed.
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0) {
        const int fd = ::open(argv[2], O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    QCoreApplication app(argc, argv);
    tst_SettingsFileGuard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SettingsFileGuard.moc"
