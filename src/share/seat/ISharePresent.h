#pragma once

#include <QtGlobal>

class RtpPeerCommand;

// The seat's presenter of a picture stream that another end shares with it: the central's desktop
// or camera (command 72), or a watched seat's desktop or camera passed on by the central (commands
// 21 and 172). SharePresentRoutes hands it the stream, the retransmission peer the central names
// (command 103) and the end (command 70 with kind 6, a stream state that ends it, the end of the
// login); the session's tests hand the same routes a recording presenter.
class ISharePresent
{
public:
    virtual bool started() const = 0;
    // Who sends the stream: the central itself, or the watched seat whose stream it passes on (the
    // seat is not told that seat's address; its packets are taken from the address that sends them
    // in sequence first).
    enum class Sender { Central, WatchedSeat };

    // Ignored while started; a stream the presenter may not show (an offer that fails its checks)
    // is logged and ignored.
    virtual void start(quint32 activityNumber, quint32 ssrc, quint16 payloadSize, quint32 groupAddress,
                       quint16 seatCount, Sender sender) = 0;
    // Ignored unless started.
    virtual void assignPeer(const RtpPeerCommand &peer) = 0;
    virtual void stop() = 0;

protected:
    ~ISharePresent() = default;
};
