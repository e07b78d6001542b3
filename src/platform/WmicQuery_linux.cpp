#include "platform/WmicQuery.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Firmware tables are short; anything longer is not a serial number.
constexpr qint64 kMaxValueBytes = 256;
}

WmicQuery::WmicQuery(const QString &root) : m_root(QDir::cleanPath(root)) {}

void WmicQuery::initialize()
{
    m_initialized = true;
}

void WmicQuery::release()
{
    if (!m_initialized)
        return;
    m_initialized = false;
    qDebug() << "wmic release";
}

QString WmicQuery::readValue(const QString &relativePath) const
{
    // The serial files of the firmware tables are readable by root only on most systems; an
    // unreadable one counts as missing.
    QFile file(m_root + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(kMaxValueBytes)).trimmed();
}

QString WmicQuery::biosSerial()
{
    return readValue(QStringLiteral("sys/class/dmi/id/product_serial"));
}

QString WmicQuery::boardSerial()
{
    return readValue(QStringLiteral("sys/class/dmi/id/board_serial"));
}

QString WmicQuery::processorId()
{
    return readValue(QStringLiteral("etc/machine-id"));
}

QStringList WmicQuery::diskSerials()
{
    QStringList serials;
    const QDir block(m_root + QStringLiteral("/sys/block"));
    const QString root = QFileInfo(m_root).canonicalFilePath();
    const QStringList disks = block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &disk : disks) {
        // A disk on a USB bus is removable and says nothing about the machine.
        const QString device = QFileInfo(block.filePath(disk + QStringLiteral("/device"))).canonicalFilePath();
        if (device.mid(root.size()).contains(QStringLiteral("/usb")))
            continue;
        const QString serial = readValue(QStringLiteral("sys/block/") + disk + QStringLiteral("/device/serial"));
        if (!serial.isEmpty())
            serials << serial;
    }
    serials.sort();
    return serials;
}
