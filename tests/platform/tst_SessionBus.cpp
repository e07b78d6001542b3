#include "platform/SessionBus.h"

#include "SavedEnvironment.h"

#include <QDBusConnection>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// A session that names its bus keeps it; one that names none gets an address that fails at once,
// and a connection to the session bus then starts no bus helper of its own.
class tst_SessionBus : public QObject
{
    Q_OBJECT

private:
    // The variables a case changes, as they were before it.
    std::optional<SavedEnvironment> m_env;
    const QList<QByteArray> m_variables = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY", "PATH"};

private slots:
    void init() { m_env.emplace(m_variables); }
    void cleanup() { m_env.reset(); }

    void addressChosen_data()
    {
        QTest::addColumn<bool>("addressSet");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("runtimeDirSet");
        // What the per-user bus path holds: "" nothing, "socket" a listening socket, "file" a file.
        QTest::addColumn<QString>("userBus");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("address named -> kept") << true << QByteArray("unix:path=/run/bus") << true << "" << false
                                               << QByteArray("unix:path=/run/bus");
        QTest::newRow("per-user socket -> left to the library") << false << QByteArray() << true << "socket" << false
                                                                << QByteArray();
        QTest::newRow("no address, no socket -> off") << false << QByteArray() << true << "" << true
                                                      << QByteArray("disabled:");
        QTest::newRow("empty address -> off") << true << QByteArray("") << true << "" << true
                                              << QByteArray("disabled:");
        QTest::newRow("file in the socket's place -> off") << false << QByteArray() << true << "file" << true
                                                           << QByteArray("disabled:");
        QTest::newRow("no runtime folder -> off") << false << QByteArray() << false << "" << true
                                                  << QByteArray("disabled:");
    }
    void addressChosen()
    {
        QFETCH(bool, addressSet);
        QFETCH(QByteArray, address);
        QFETCH(bool, runtimeDirSet);
        QFETCH(QString, userBus);
        QFETCH(bool, changed);
        QFETCH(QByteArray, expected);

        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QLocalServer server;
        if (userBus == QLatin1String("socket"))
            QVERIFY(server.listen(runtime.filePath(QStringLiteral("bus"))));
        if (userBus == QLatin1String("file")) {
            QFile file(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SavedEnvironment::setOrUnset("DBUS_SESSION_BUS_ADDRESS", address, addressSet);
        SavedEnvironment::setOrUnset("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()), runtimeDirSet);

        QCOMPARE(SessionBus::preventAutolaunch(), changed);
        QCOMPARE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), addressSet || changed);
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), expected);
    }

    // The bus library would run "dbus-launch" (from its own folder, else from PATH) for a session
    // with a display and no bus; a stand-in on PATH records whether it ran.
    void sessionBusStartsNoHelper()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("launched"));
        QFile launcher(dir.filePath(QStringLiteral("dbus-launch")));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\nexit 1\n");
        launcher.close();
        QVERIFY(launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("runtime")));
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
        qputenv("DISPLAY", ":4242");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + m_env->value("PATH"));

        QVERIFY(SessionBus::preventAutolaunch());
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        QVERIFY2(!QFile::exists(marker), "a bus helper was started");
    }
};

QTEST_GUILESS_MAIN(tst_SessionBus)
#include "tst_SessionBus.moc"
