#include "core/AppSettings.h"

#include "core/ConfigHelper.h"

namespace {

template<typename E>
QString settingOr(E key, const QString &fallback)
{
    const QString file = ConfigHelper::processSettingsFile();
    if (file.isEmpty())
        return fallback;
    ConfigHelper helper(QMetaEnum::fromType<E>(), file);
    const QString value = helper.read(key);
    return value.isEmpty() ? fallback : value;
}

} // namespace

namespace AppSettings {

QString settingsKey()
{
    return settingOr(ConfigHelper::KeysInfoTypes::SettingsKey, QStringLiteral("4f1a9c3e7b2d8065"));
}

QString inkKey()
{
    return settingOr(ConfigHelper::KeysInfoTypes::InkKey, QStringLiteral("k7Rm2q"));
}

QString cloudCodeKey()
{
    return settingOr(ConfigHelper::KeysInfoTypes::CloudCodeKey, QStringLiteral("Vx9pL3"));
}

QString cloudSignKey()
{
    return settingOr(ConfigHelper::KeysInfoTypes::CloudSignKey, QStringLiteral("Kestranel-cloud/Hs4Nq8Tw2Yb6Ze0Rf3Uj7Lk1"));
}

QByteArray linkKey()
{
    static const QString fallback = QStringLiteral(
        "Kestranel-link/7Qm2Zp4Rt8Wv1Xy5Bc9Df3Gh6Jk0Ln2Mp4Qr8St1Uv5Wx9Yz3Ab7Cd-2026!");
    return settingOr(ConfigHelper::KeysInfoTypes::LinkKey, fallback).toUtf8();
}

QString webSite()
{
    return settingOr(ConfigHelper::MakerInfoTypes::WebSite, QStringLiteral("https://www.vorelind.example/"));
}

QString webDomain()
{
    return settingOr(ConfigHelper::MakerInfoTypes::WebDomain, QStringLiteral("www.vorelind.example"));
}

QString downloadPageUrl()
{
    return settingOr(ConfigHelper::MakerInfoTypes::DownloadPage,
                     QStringLiteral("https://www.vorelind.example/download"));
}

QString cloudBaseUrl()
{
    return settingOr(ConfigHelper::MakerInfoTypes::CloudBase, QStringLiteral("https://www.vorelind.example/"));
}

} // namespace AppSettings
