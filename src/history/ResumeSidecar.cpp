#include "history/ResumeSidecar.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

ResumeSidecar::ResumeSidecar(const QString &directory, const QString &subFolder, const QString &fileName)
    : m_directory(directory), m_subFolder(subFolder), m_fileName(fileName)
{
}

QString ResumeSidecar::dataPath() const
{
    return QDir::cleanPath(m_directory + QDir::separator() + m_subFolder + QDir::separator() + m_fileName);
}

QString ResumeSidecar::metaPath() const
{
    return QDir::cleanPath(m_directory + QDir::separator() + m_subFolder + QDir::separator() + m_metaFolder
                           + QDir::separator() + m_fileName);
}

bool ResumeSidecar::saveComplete(const unsigned char md5[16], const unsigned char sha256[32], quint64 total) const
{
    const QString path = metaPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QByteArray bytes(reinterpret_cast<const char *>(md5), 16);
    bytes.append(reinterpret_cast<const char *>(sha256), 32);
    char number[8];
    qToBigEndian(total, number);
    bytes.append(number, 8);
    bytes.append(number, 8);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning() << "sidecar write failed" << path;
        return false;
    }
    return true;
}

bool ResumeSidecar::isComplete(quint64 size) const
{
    QFile meta(metaPath());
    if (!meta.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = meta.read(64);
    if (bytes.size() != 64)
        return false;
    const quint64 total = qFromBigEndian<quint64>(bytes.constData() + 48);
    const quint64 written = qFromBigEndian<quint64>(bytes.constData() + 56);
    return total > 0 && written == total && total == size && quint64(QFileInfo(dataPath()).size()) == total;
}
