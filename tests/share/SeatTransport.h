#pragma once

#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"

#include <QString>

#include <memory>

// What a seat's presenting module receives with: the UDP transport bound to a port of the test's
// own (any address, so that the loopback's multicast reaches it) and the seat's link worker, whose
// outbox takes the receive reports. The link goes before the transport, as in the program.
struct SeatTransport
{
    explicit SeatTransport(quint16 port)
        : udper(std::make_unique<TransUdper>(true)), link(std::make_unique<SeatLinkWorker>((1u << 16) | 6u, 0))
    {
        udper->setWatchAdapters(false);
        udper->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), port, 0, false);
    }
    ~SeatTransport()
    {
        link.reset();
        udper->stop();
    }
    bool bound() const { return udper->boundPort() != 0; }

    std::unique_ptr<TransUdper> udper;
    std::unique_ptr<SeatLinkWorker> link;
};
