#include "core/ConfigHelper.h"

#include "core/AesCrypto.h"
#include "core/AppSettings.h"
#include "core/SettingsFileGuard.h"
#include "core/StorageGlobal.h"

#include <QDebug>
#include <QSettings>

ConfigHelper::ConfigHelper(const QMetaEnum &keySet, const QString &settingsFile, QObject *parent)
    : QObject(parent), m_keySet(keySet), m_settingsFile(settingsFile)
{
    m_section = QString::fromLatin1(keySet.name());
    if (m_section.endsWith(m_suffix))
        m_section.chop(m_suffix.size());
}

ConfigHelper::~ConfigHelper()
{
    closeSettings();
}

QMetaEnum ConfigHelper::keySet(const char *enumName)
{
    const int index = staticMetaObject.indexOfEnumerator(enumName);
    return index < 0 ? QMetaEnum() : staticMetaObject.enumerator(index);
}

QString ConfigHelper::processSettingsFile()
{
    return StorageGlobal::instance().configFilePath();
}

QString ConfigHelper::keyName(int key) const
{
    return QString::fromLatin1(m_keySet.valueToKey(key));
}

bool ConfigHelper::ensureOpen()
{
    if (m_settingsFile.isEmpty())
        return false;
    if (!m_settings) {
        m_settings = std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
        m_settings->beginGroup(m_section);
        if (m_settings->status() != QSettings::NoError)
            qWarning() << "settings unreadable" << m_settingsFile << m_settings->status();
    }
    return m_settings->status() == QSettings::NoError;
}

void ConfigHelper::closeSettings()
{
    if (!m_settings)
        return;
    m_settings->endGroup();
    m_settings.reset();
}

QString ConfigHelper::read(int key)
{
    ensureOpen();
    if (!m_settings)
        return QString();
    QString value = m_settings->value(keyName(key)).toString();
    if (m_encrypting && !value.isEmpty()) {
        QString plain;
        if (AesCrypto().decryptZero(value, plain, AppSettings::settingsKey()) && !plain.isEmpty())
            value = plain;
    }
    return value;
}

bool ConfigHelper::write(int key, const QString &value, bool close)
{
    if (!ensureOpen()) {
        qWarning() << "settings not written" << m_section << keyName(key);
        if (close)
            closeSettings();
        return false;
    }
    QString stored = value;
    if (m_encrypting) {
        QString cipher;
        if (AesCrypto().encryptZero(value, cipher, AppSettings::settingsKey()))
            stored = cipher;
    }
    // The save that follows must not wait for a lock that a killed writer left.
    SettingsFileGuard::releaseOrphanedLock(m_settingsFile);
    m_settings->setValue(keyName(key), stored);
    if (close)
        closeSettings();
    return true;
}
