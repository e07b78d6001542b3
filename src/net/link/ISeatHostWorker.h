#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

class ISeatChannel;

// What the seat channels hand to the link worker, in the channel's thread.
class ISeatHostWorker
{
public:
    // refusalOf: the login could not be read.
    static constexpr qint64 LoginUnreadable = 1;

    // One received payload (HeadData and body, without the length prefix).
    virtual void onCommand(ISeatChannel *channel, const uint8_t *frame, int length) = 0;
    // A started channel stopped.
    virtual void onChannelClosed(ISeatChannel *channel) = 0;
    // A connection's first frame, a login, looked at in the link server's thread before the
    // connection gets a thread of its own: the refusal it gets as things stand (one of
    // WireConst::LoginRefusal), LoginUnreadable, or 0 when it goes on to its channel to be judged
    // there. `peer`: the address it came from. By default every login goes on.
    virtual qint64 refusalOf(const uint8_t *frame, int length, const QString &peer)
    {
        Q_UNUSED(frame)
        Q_UNUSED(length)
        Q_UNUSED(peer)
        return 0;
    }

protected:
    ~ISeatHostWorker() = default;
};
