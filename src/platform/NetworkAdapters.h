#pragma once

#include <QHostAddress>
#include <QList>

// The machine's own IPv4 addresses that announcements go out from.
class INetworkAdapters
{
public:
    virtual ~INetworkAdapters() = default;
    // Every IPv4 address, not loopback, of an interface that is valid, running, not loopback and
    // not virtual.
    virtual QList<QHostAddress> castAddresses() const = 0;
};

// The adapter list of the system (QNetworkInterface).
class SystemNetworkAdapters : public INetworkAdapters
{
public:
    QList<QHostAddress> castAddresses() const override;
};
