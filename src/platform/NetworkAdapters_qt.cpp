#include "platform/NetworkAdapters.h"

#include <QNetworkInterface>

QList<QHostAddress> SystemNetworkAdapters::castAddresses() const
{
    QList<QHostAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!iface.isValid() || iface.type() == QNetworkInterface::Virtual
            || !flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
                && address != QHostAddress(QHostAddress::LocalHost))
                result.append(address);
        }
    }
    return result;
}
