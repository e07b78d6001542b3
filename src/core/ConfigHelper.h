#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>

#include <memory>

class QSettings;

// One section of "config.ini". The section is the enumeration's name without "InfoTypes"; the keys
// are its enumerators. Values are texts; between beginEncrypt and endEncrypt they are stored
// AES-encrypted (zero padding) and Base64-encoded.
class ConfigHelper : public QObject
{
    Q_OBJECT
public:
    // Scoped, so that sections can share key names (Password, the colour keys).
    enum class LoginInfoTypes { Row = 1, Column = 2, Password = 3, AnySeat = 4, SeatKey = 5 };
    Q_ENUM(LoginInfoTypes)
    enum class AnnouncementInfoTypes { AnnouncementKey = 1, AnnouncementLatest = 2 };
    Q_ENUM(AnnouncementInfoTypes)
    enum class SnipPasteInfoTypes { SnipKey = 1, SnipModifiers = 2, PasteKey = 3, PasteModifiers = 4 };
    Q_ENUM(SnipPasteInfoTypes)
    enum class ToolBoxInfoTypes { PageNumber = 1, PageCount = 2 };
    Q_ENUM(ToolBoxInfoTypes)
    enum class AccountInfoTypes { AccountOrEmail = 1, Token = 2, NickName = 3 };
    Q_ENUM(AccountInfoTypes)
    enum class NavigationInfoTypes { LaunchNumber = 1 };
    Q_ENUM(NavigationInfoTypes)
    enum class BitrateInfoTypes { ScreenShare = 1, CameraShare = 2, ScreenMonitor = 3, CameraMonitor = 4, VideoLive = 5 };
    Q_ENUM(BitrateInfoTypes)
    enum class CentralInfoTypes {
        Password = 1, UserName = 2, ShowPassword = 3, ShowScreen = 4,
        BlackScreen = 5, AllowExit = 6, AllowUpload = 7, Tile = 8,
        // Bytes one seat may upload in a session (default 1 GiB).
        UploadQuota = 9
    };
    Q_ENUM(CentralInfoTypes)
    enum class WhiteboardInfoTypes {
        PenCustomColor1 = 1, PenCustomColor2 = 2, PenCustomColor3 = 3,
        ShapeBorderCustomColor1 = 4, ShapeBorderCustomColor2 = 5, ShapeBorderCustomColor3 = 6,
        ShapeFillCustomColor1 = 7, ShapeFillCustomColor2 = 8, ShapeFillCustomColor3 = 9, PlayGap = 10
    };
    Q_ENUM(WhiteboardInfoTypes)
    enum class PostilInfoTypes {
        PenCustomColor1 = 1, PenCustomColor2 = 2, PenCustomColor3 = 3,
        ShapeBorderCustomColor1 = 4, ShapeBorderCustomColor2 = 5, ShapeBorderCustomColor3 = 6,
        ShapeFillCustomColor1 = 7, ShapeFillCustomColor2 = 8, ShapeFillCustomColor3 = 9
    };
    Q_ENUM(PostilInfoTypes)
    enum class ScreenShotInfoTypes {
        PenCustomColor1 = 1, PenCustomColor2 = 2, PenCustomColor3 = 3,
        ShapeBorderCustomColor1 = 4, ShapeBorderCustomColor2 = 5, ShapeBorderCustomColor3 = 6,
        ShapeFillCustomColor1 = 7, ShapeFillCustomColor2 = 8, ShapeFillCustomColor3 = 9
    };
    Q_ENUM(ScreenShotInfoTypes)
    enum class PasteInfoTypes {
        PenCustomColor1 = 1, PenCustomColor2 = 2, PenCustomColor3 = 3,
        ShapeBorderCustomColor1 = 4, ShapeBorderCustomColor2 = 5, ShapeBorderCustomColor3 = 6,
        ShapeFillCustomColor1 = 7, ShapeFillCustomColor2 = 8, ShapeFillCustomColor3 = 9
    };
    Q_ENUM(PasteInfoTypes)
    // Keys and addresses that a deployment may change; each has a fixed default (AppSettings).
    enum class KeysInfoTypes { SettingsKey = 1, InkKey = 2, CloudCodeKey = 3, LinkKey = 4, CloudSignKey = 5 };
    Q_ENUM(KeysInfoTypes)
    enum class MakerInfoTypes { WebSite = 1, WebDomain = 2, DownloadPage = 3, CloudBase = 4 };
    Q_ENUM(MakerInfoTypes)
    // Test pictures offered as cameras: "name=lavfi graph" entries separated by "|".
    enum class CameraInfoTypes { TestSources = 1 };
    Q_ENUM(CameraInfoTypes)

    ConfigHelper(const QMetaEnum &keySet, const QString &settingsFile, QObject *parent = nullptr);
    ~ConfigHelper() override;

    // The enumeration of ConfigHelper with that name, e.g. keySet("LoginInfoTypes").
    static QMetaEnum keySet(const char *enumName);
    // Opens the section of enumeration E with the process's settings file.
    template<typename E>
    static std::unique_ptr<ConfigHelper> of();

    // StorageGlobal::configFilePath, or empty before the data root is chosen.
    static QString processSettingsFile();

    QString keyName(int key) const;
    QString section() const { return m_section; }

    QString read(int key);
    template<typename E>
    QString read(E key) { return read(static_cast<int>(key)); }
    // Returns false when the settings file could not be read, in which case nothing is written so
    // that a damaged or unreadable file is never replaced by a few fresh values.
    bool write(int key, const QString &value, bool close = false);
    template<typename E>
    bool write(E key, const QString &value, bool close = false) { return write(static_cast<int>(key), value, close); }
    void beginEncrypt() { m_encrypting = true; }
    void endEncrypt() { m_encrypting = false; }

private:
    bool ensureOpen();
    void closeSettings();

    QString m_suffix = QStringLiteral("InfoTypes");
    QString m_section;
    QMetaEnum m_keySet;
    QString m_settingsFile;
    std::unique_ptr<QSettings> m_settings;
    bool m_encrypting = false;
};

template<typename E>
std::unique_ptr<ConfigHelper> ConfigHelper::of()
{
    return std::make_unique<ConfigHelper>(QMetaEnum::fromType<E>(), processSettingsFile());
}
