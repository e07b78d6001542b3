#pragma once

#include "net/IDnsHost.h"

#include <QObject>

// Stand-in for the central's network-card and seat-file part until the central session is built:
// it answers the announcer as an instance with no class session (no seat port, no seats, no
// network card chosen), so the announcer still tells the LAN that this instance exists.
class NetHostPart : public QObject, public IDnsHost
{
    Q_OBJECT
public:
    using QObject::QObject;

    quint16 dnsFilePort() override { return 0; }
    void dnsFillSeats(DnsSeatInfo &) override {}
    QString dnsNetCardAddress() override { return QString(); }
    quint16 dnsSeatPort() override { return 0; }
    bool dnsPasswordRequired() override { return false; }
    void dnsStoreSeatFile(const QByteArray &, int, DnsSeatInfo &) override {}
};
