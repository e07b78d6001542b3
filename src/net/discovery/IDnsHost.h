#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class DnsSeatInfo;

// What the announcer reads of the central's network part at every refresh (in the GUI thread).
class IDnsHost
{
public:
    // 0 while the file service is not listening.
    virtual quint16 dnsFilePort() = 0;
    // Fills the occupied and free seat lists from the registered seats (occupied = a live link).
    virtual void dnsFillSeats(DnsSeatInfo &info) = 0;
    // The IPv4 address text of the network card chosen for the central session.
    virtual QString dnsNetCardAddress() = 0;
    // 0 while no central session runs.
    virtual quint16 dnsSeatPort() = 0;
    virtual bool dnsPasswordRequired() = 0;
    // Files the seat-chart blob under hex(MD5) + hex(SHA-256) and writes those 16 + 32 bytes into
    // the seat info's seat-file key.
    virtual void dnsStoreSeatFile(const QByteArray &blob, int revision, DnsSeatInfo &info) = 0;

protected:
    ~IDnsHost() = default;
};
