#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/StreamCommands.h"

#include <vector>

// Camera monitoring (codes 172 and 175 to 178).

// Code 172, central to seat: -1 stop; 0 with the stream id; > 0 with the bitrate factor.
class CameraStateCommand : public StreamStateCommand
{
protected:
    bool carriesBitrate() const override { return state > 0; }
};

// Code 175, seat to central: the seat's cameras, a name and a position byte each; the header's
// number is the query answered.
class CameraReportCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 10;
    bool write() override;
    bool read() override;

    std::vector<TextStream> names;
    std::vector<quint8> positions;  // one per name, same order
};

// Code 176, seat to central: the retransmission port of the seat's camera stream.
class CameraRequestCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 12;
    bool write() override;
    bool read() override;

    quint16 port = 0;
    quint8 cameraIndex = 0;     // camera index + 1
    quint8 cameraPosition = 0;
};

// Code 177, central to seat.
class CameraResponseCommand : public StreamResponseCommand
{
};

// Code 178, central to seat: the focus rectangle of the camera picture.
class CameraFocusCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 24;
    bool write() override;
    bool read() override;

    quint32 x = 0;
    quint32 y = 0;
    quint32 width = 0;
    quint32 height = 0;
};
