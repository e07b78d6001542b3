#pragma once

#include "FakeCentral.h"
#include "ReadySeatAgent.h"

#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/StreamCommands.h"

#include <QString>

#include <atomic>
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

    // Logs the link in to a central the test plays, so that what that central sends reaches the
    // handlers the link runs on its own thread (a stream's repair peer). True once logged in.
    bool logIn()
    {
        central = std::make_unique<FakeCentral>();
        link->begin(&agent, QStringLiteral("127.0.0.1"), central->port(), 1, 1, false, QString());
        if (!QTest::qWaitFor([this] { return !central->framesOfCode(WireConst::Login).isEmpty(); }, 10000))
            return false;
        central->grant(77, 1, 1);
        return QTest::qWaitFor([this] { return link->loginStatus() == SeatLinkWorker::LoggedIn; }, 10000);
    }

    // The central names a stream's repair peer (103). The link offers it on its own thread to the
    // modules that play streams, in turn, and last to a handler added here: 1 when that handler
    // got it (every module left it), 0 when a module took it, -1 when the link did not handle it
    // (the command the central sends after it did not reach the seat tick's queue).
    int peerPassedOn(quint16 port)
    {
        std::atomic<int> passedOn{0};
        link->addPeerHandler(&passedOn, [&passedOn](const RtpPeerCommand &) {
            ++passedOn;
            return true;
        });
        RtpPeerCommand peer;
        peer.head.type = WireConst::RtpPeer;
        peer.port = port;
        peer.address.setText(QStringLiteral("127.0.0.1"));
        central->send(peer);
        BasicIntCommand marker;
        marker.head.type = WireConst::AllowExit;
        central->send(marker);
        bool markerTaken = false;
        const bool handled = QTest::qWaitFor(
            [&] {
                while (BasicCommand *event = link->takeEvent()) {
                    markerTaken = markerTaken || event->head.type == WireConst::AllowExit;
                    delete event;
                }
                return markerTaken;
            },
            10000);
        link->removePeerHandler(&passedOn);
        return handled ? passedOn.load() : -1;
    }

    ReadySeatAgent agent;
    std::unique_ptr<FakeCentral> central;
    std::unique_ptr<TransUdper> udper;
    std::unique_ptr<SeatLinkWorker> link;
};
