#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/StreamCommands.h"

// Desktop monitoring and remote input (codes 21, 121 to 125).

// Code 21, central to seat: -1 stop, 0 sharing (with the bitrate factor), 1 request (with the
// stream id, as is any other state > 0).
class MonitorStateCommand : public StreamStateCommand
{
protected:
    bool carriesBitrate() const override { return state == 0; }
};

// Code 121, seat to central: the port of the seat's retransmission server.
class MonitorRequestCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 10;
    bool write() override;
    bool read() override;

    quint16 port = 0;
};

// Code 122, central to seat.
class MonitorResponseCommand : public StreamResponseCommand
{
};

// Code 123: an absolute mouse move, as fractions of the screen.
class MonitorMouseMoveCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 16;
    bool write() override;
    bool read() override;

    float xRate = 0.0f;
    float yRate = 0.0f;
};

// Code 124: a mouse button at a position; flag bit 1 left (else right), bit 2 down (else up).
class MonitorMouseClickCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 17;
    bool write() override;
    bool read() override;

    bool isLeft = false;
    bool isDown = false;
    float xRate = 0.0f;
    float yRate = 0.0f;
};

// Code 125: a key; flag bits 1 down, 2 Ctrl, 3 Shift, 4 Alt; key is a Windows virtual-key code.
class MonitorKeyboardCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 13;
    bool write() override;
    bool read() override;

    bool isDown = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    quint32 key = 0;
};
