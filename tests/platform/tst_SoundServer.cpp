#include "platform/SoundServer.h"

#include "SavedEnvironment.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A session whose sound server runs, or whose settings name one, keeps it; one with none gets the
// default places as its server list, so that listing the sound outputs (what the program does at
// start) fails at once instead of starting a server from the threaded process.
class tst_SoundServer : public QObject
{
    Q_OBJECT

private:
    std::optional<SavedEnvironment> m_env;
    const QList<QByteArray> m_variables = {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "XDG_RUNTIME_DIR", "HOME",
                                           "XDG_CONFIG_HOME"};

    // The socket file a server that is gone leaves behind: bound, never listened on, closed.
    static bool leaveStaleSocket(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (name.size() >= int(sizeof(address.sun_path)))
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound && QFile::exists(path);
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The child runs as another user, who may not reach the checkout (a clone in a home folder
    // only its owner can read): it runs a copy of this executable from `dir`, with copies of the
    // sanitizer's suppression files its options name. Empty when a copy failed.
    static QString childCopy(const QString &dir, QProcessEnvironment &env)
    {
        const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        for (const QString &variable : {QStringLiteral("LSAN_OPTIONS"), QStringLiteral("ASAN_OPTIONS"),
                                        QStringLiteral("UBSAN_OPTIONS")}) {
            if (!env.contains(variable))
                continue;
            QStringList options = env.value(variable).split(QLatin1Char(':'));
            for (QString &option : options) {
                if (!option.startsWith(QLatin1String("suppressions=")))
                    continue;
                const QString source = option.mid(int(std::strlen("suppressions=")));
                const QString copy = QStringLiteral("%1/%2.supp").arg(dir, variable.toLower());
                if (!QFile::copy(source, copy) || !QFile::setPermissions(copy, readable))
                    return QString();
                option = QStringLiteral("suppressions=") + copy;
            }
            env.insert(variable, options.join(QLatin1Char(':')));
        }
        const QString executable = dir + QStringLiteral("/child");
        if (!QFile::copy(QCoreApplication::applicationFilePath(), executable)
            || !QFile::setPermissions(executable, readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                      | QFileDevice::ExeOther))
            return QString();
        return executable;
    }

private slots:
    void init() { m_env.emplace(m_variables); }
    void cleanup() { m_env.reset(); }

    void serverChosen_data()
    {
        QTest::addColumn<QByteArray>("server");  // "-": unset
        // What the user's socket path holds: "" nothing, "listening" a server, "stale" a socket
        // file nobody listens on.
        QTest::addColumn<QString>("socket");
        QTest::addColumn<QByteArray>("settings"); // the client settings file's text
        QTest::addColumn<bool>("changed");

        QTest::newRow("server named -> kept") << QByteArray("unix:/elsewhere") << "" << QByteArray() << false;
        QTest::newRow("server listening -> left to the library") << QByteArray("-") << "listening" << QByteArray()
                                                                 << false;
        QTest::newRow("settings name a server -> kept") << QByteArray("-") << ""
                                                        << QByteArray("; comment\ndefault-server = tcp:10.0.0.5\n")
                                                        << false;
        QTest::newRow("nothing -> default places only") << QByteArray("-") << "" << QByteArray() << true;
        QTest::newRow("empty name -> default places only") << QByteArray("") << "" << QByteArray() << true;
        QTest::newRow("stale socket -> default places only") << QByteArray("-") << "stale" << QByteArray() << true;
        QTest::newRow("settings commented out -> default places only")
            << QByteArray("-") << "" << QByteArray("; default-server = tcp:10.0.0.5\nautospawn = yes\n") << true;
    }
    void serverChosen()
    {
        QFETCH(QByteArray, server);
        QFETCH(QString, socket);
        QFETCH(QByteArray, settings);
        QFETCH(bool, changed);

        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(QDir(runtime.path()).mkpath(QStringLiteral("pulse")));
        const QString socketPath = runtime.filePath(QStringLiteral("pulse/native"));
        QLocalServer listener;
        if (socket == QLatin1String("listening"))
            QVERIFY(listener.listen(socketPath));
        if (socket == QLatin1String("stale"))
            QVERIFY(leaveStaleSocket(socketPath));
        const QString config = runtime.filePath(QStringLiteral("client.conf"));
        writeFile(config, settings);
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        SavedEnvironment::setOrUnset("PULSE_SERVER", server, server != "-");

        QCOMPARE(SoundServer::preventAutospawn(), changed);
        const QByteArray expected = changed ? "unix:" + QFile::encodeName(socketPath) + " unix:/run/pulse/native"
                                            : (server == "-" ? QByteArray() : server);
        QCOMPARE(qgetenv("PULSE_SERVER"), expected);
    }

    // As a user other than root (the sound library never starts a server for root), with the
    // settings allowing it to start one and naming a stand-in that records it ran: listing the
    // outputs as the program does starts it without the guard, and not with it.
    void listingStartsNoServer_data()
    {
        QTest::addColumn<bool>("guarded");
        QTest::newRow("without the guard -> started") << false;
        QTest::newRow("with the guard -> none") << true;
    }
    void listingStartsNoServer()
    {
        QFETCH(bool, guarded);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("spawned"));
        const QString daemon = dir.filePath(QStringLiteral("sound-daemon"));
        writeFile(daemon, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\nexit 1\n");
        writeFile(dir.filePath(QStringLiteral("client.conf")),
                  "autospawn = yes\ndaemon-binary = " + QFile::encodeName(daemon) + "\n");
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                      | QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(daemon, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("runtime")));
        QVERIFY(::chown(QFile::encodeName(runtime).constData(), 65534, 65534) == 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), dir.filePath(QStringLiteral("client.conf")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        const QString executable = childCopy(dir.path(), env);
        QVERIFY(!executable.isEmpty());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     executable, QStringLiteral("--list-outputs"),
                     guarded ? QStringLiteral("guarded") : QStringLiteral("plain")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QFile::exists(marker), !guarded);
    }
};

int main(int argc, char **argv)
{
    // The child role: list the sound outputs, with or without the guard first.
    if (argc == 3 && qstrcmp(argv[1], "--list-outputs") == 0) {
        if (qstrcmp(argv[2], "guarded") == 0 && !SoundServer::preventAutospawn())
            return 2;
        QCoreApplication app(argc, argv);
        std::printf("outputs %d\n", int(QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).size()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_SoundServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SoundServer.moc"
