#include "core/AppSettings.h"
#include "core/BaseDBModel.h"
#include "core/ConfigHelper.h"
#include "core/StorageGlobal.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class NoteDBModel : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    QString text() const { return m_text; }
    void setText(const QString &t) { m_text = t; emit textChanged(); }
signals:
    void textChanged();

private:
    QString m_text;
};

// Each case runs on a fresh HOME, as a new account would.
class tst_StorageGlobal : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;

    QString documents() const { return home->filePath(QStringLiteral("Documents")); }
    QString root() const { return documents() + QStringLiteral("/VorelindKestranelData"); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", home->path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }

    void firstStart()
    {
        StorageGlobal storage;
        NoteDBModel prototype;
        storage.open(QStringLiteral("VorelindKestranelData"), {&prototype}, false);
        QCOMPARE(storage.dataRoot(), root());
        QVERIFY(QFile::exists(root() + QStringLiteral("/config.ini")));
        QCOMPARE(storage.databasePath(), root() + QStringLiteral("/DataCatalog/kestranel.db"));
        QVERIFY(QFile::exists(storage.databasePath()));
        QVERIFY(!storage.database().isOpen());

        // A second open, or a second choice of root, changes nothing.
        QVERIFY(!storage.initRoot(QStringLiteral("Other"), true));
        storage.open(QStringLiteral("Other"), {}, true);
        QCOMPARE(storage.dataRoot(), root());
    }

    void catalogFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("FileReceive") << "FileReceive";
        QTest::newRow("FtpClient") << "FtpClient";
        QTest::newRow("ScreenReport") << "ScreenReport";
        QTest::newRow("ActivityPictures") << "ActivityPictures";
        QTest::newRow("ActivityTemplates") << "ActivityTemplates";
        QTest::newRow("FileCollection") << "FileCollection";
        QTest::newRow("FtpServer") << "FtpServer";
    }
    void catalogFolders()
    {
        QFETCH(QString, folder);
        StorageGlobal storage;
        QVERIFY(storage.initRoot(QStringLiteral("VorelindKestranelData"), false));
        const QMap<QString, std::function<QString()>> getters {
            {"FileReceive", [&] { return storage.receiveContent()->fileReceiveDir(); }},
            {"FtpClient", [&] { return storage.receiveContent()->ftpClientDir(); }},
            {"ScreenReport", [&] { return storage.receiveContent()->screenReportDir(); }},
            {"ActivityPictures", [&] { return storage.collectContent()->activityPicturesDir(); }},
            {"ActivityTemplates", [&] { return storage.collectContent()->activityTemplatesDir(); }},
            {"FileCollection", [&] { return storage.collectContent()->fileCollectionDir(); }},
            {"FtpServer", [&] { return storage.collectContent()->ftpServerDir(); }},
        };
        const QString expected = root() + QStringLiteral("/DataCatalog/") + folder;
        QVERIFY(!QDir(expected).exists());
        QCOMPARE(getters[folder](), expected);
        QVERIFY(QDir(expected).exists());
        QCOMPARE(getters[folder](), expected);
    }

    void userFoldersAreNotCreated()
    {
        StorageGlobal storage;
        QVERIFY(storage.initRoot(QStringLiteral("VorelindKestranelData"), false));
        QCOMPARE(storage.receiveContent()->receiveContentDir(), root() + QStringLiteral("/FileReceiveContent"));
        QCOMPARE(storage.collectContent()->collectContentDir(), root() + QStringLiteral("/FileCollectContent"));
        QCOMPARE(storage.collectContent()->cameraPhotoDir(), root() + QStringLiteral("/CameraPhotoContent"));
        QVERIFY(!QDir(root() + QStringLiteral("/FileReceiveContent")).exists());
    }

    void relocatedCatalog()
    {
        const QString elsewhere = home->filePath(QStringLiteral("elsewhere/catalog"));
        writeFile(root() + QStringLiteral("/config.ini"),
                  QStringLiteral("[Storage]\nDataCatalog=%1\nFileCollectContent=%2\n")
                      .arg(elsewhere, home->filePath(QStringLiteral("collected")))
                      .toUtf8());
        StorageGlobal storage;
        NoteDBModel prototype;
        storage.open(QStringLiteral("VorelindKestranelData"), {&prototype}, false);
        QCOMPARE(storage.databasePath(), elsewhere + QStringLiteral("/kestranel.db"));
        QVERIFY(QFile::exists(elsewhere + QStringLiteral("/kestranel.db")));
        QCOMPARE(storage.collectContent()->ftpServerDir(), elsewhere + QStringLiteral("/FtpServer"));
        QCOMPARE(storage.collectContent()->collectContentDir(), home->filePath(QStringLiteral("collected")));
        // The Storage keys are only read, never written back.
        QVERIFY(readFile(root() + QStringLiteral("/config.ini")).contains("DataCatalog=" + elsewhere.toUtf8()));
    }

    void damagedDatabaseIsLeftAlone()
    {
        const QByteArray garbage(4096, 'G');
        writeFile(root() + QStringLiteral("/DataCatalog/kestranel.db"), garbage);
        StorageGlobal storage;
        NoteDBModel prototype;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("table check failed.*")));
        storage.open(QStringLiteral("VorelindKestranelData"), {&prototype}, false);
        QCOMPARE(readFile(storage.databasePath()), garbage);
    }

    void settingsSections()
    {
        StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false);
        const QString file = StorageGlobal::instance().configFilePath();
        {
            ConfigHelper login(QMetaEnum::fromType<ConfigHelper::LoginInfoTypes>(), file);
            QCOMPARE(login.section(), QStringLiteral("Login"));
            QCOMPARE(login.read(ConfigHelper::LoginInfoTypes::Row), QString());
            QVERIFY(login.write(ConfigHelper::LoginInfoTypes::Row, QStringLiteral("3")));
            QVERIFY(login.write(ConfigHelper::LoginInfoTypes::Column, QStringLiteral("4"), true));
            QCOMPARE(login.read(ConfigHelper::LoginInfoTypes::Row), QStringLiteral("3"));
        }
        auto central = ConfigHelper::of<ConfigHelper::CentralInfoTypes>();
        QVERIFY(central->write(ConfigHelper::CentralInfoTypes::Tile, QStringLiteral("1"), true));
        central.reset();

        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Login/Row")).toString(), QStringLiteral("3"));
        QCOMPARE(raw.value(QStringLiteral("Login/Column")).toString(), QStringLiteral("4"));
        QCOMPARE(raw.value(QStringLiteral("Central/Tile")).toString(), QStringLiteral("1"));

        // The file keeps a remembered cloud login: only its owner reads it, also after saves.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(file).testFlag(QFileDevice::ReadOwner));
    }

    void encryptedValues()
    {
        StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false);
        const QString file = StorageGlobal::instance().configFilePath();
        {
            ConfigHelper login(QMetaEnum::fromType<ConfigHelper::LoginInfoTypes>(), file);
            login.beginEncrypt();
            QVERIFY(login.write(ConfigHelper::LoginInfoTypes::Password, QStringLiteral("s3cret-pw"), true));
            QCOMPARE(login.read(ConfigHelper::LoginInfoTypes::Password), QStringLiteral("s3cret-pw"));
            login.endEncrypt();
            const QString stored = login.read(ConfigHelper::LoginInfoTypes::Password);
            QVERIFY(stored != QStringLiteral("s3cret-pw"));
            QVERIFY(!QByteArray::fromBase64(stored.toLatin1()).isEmpty());
        }
        QVERIFY(!readFile(file).contains("s3cret-pw"));
        QCOMPARE(AppSettings::settingsKey(), QStringLiteral("4f1a9c3e7b2d8065"));
        QCOMPARE(AppSettings::linkKey().size(), 75);
    }

    // A settings file that cannot be read is never replaced by a few fresh values.
    void unreadableSettingsAreNotOverwritten()
    {
        const QString dirAsFile = home->filePath(QStringLiteral("config.ini"));
        QVERIFY(QDir().mkpath(dirAsFile));
        ConfigHelper login(QMetaEnum::fromType<ConfigHelper::LoginInfoTypes>(), dirAsFile);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings unreadable.*")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings not written.*")));
        QVERIFY(!login.write(ConfigHelper::LoginInfoTypes::Row, QStringLiteral("1"), true));
        QVERIFY(QFileInfo(dirAsFile).isDir());
    }
};

QTEST_GUILESS_MAIN(tst_StorageGlobal)
#include "tst_StorageGlobal.moc"
