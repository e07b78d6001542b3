#pragma once

#include "net/wire/BasicCommand.h"

// Media stream set-up and reports carried on the control link (codes 20, 72, 101 to 103, 161, 162).

// The central's answer to a seat's request for its desktop or camera stream: the stream
// identifier, the port to send to and the group address (codes 122 and 177 share the layout).
class StreamResponseCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 18;
    bool write() override;
    bool read() override;

    quint32 streamId = 0;
    quint16 port = 0;
    quint32 groupAddress = 0;
};

// The state command of a watched stream (desktop and camera): a negative state stops it in a
// 10-byte frame; a state >= 0 carries the payload size and group in a 20-byte frame, ended by
// either the bitrate factor or the stream id. Which of the two a state carries is the one thing
// the two streams differ in (carriesBitrate).
class StreamStateCommand : public BasicCommand
{
public:
    static constexpr int StopFrameSize = 10;
    static constexpr int FrameSize = 20;
    bool write() override;
    bool read() override;

    qint16 state = -1;
    quint16 port = 0;            // the stream's RTP payload size
    quint32 groupAddress = 0;    // multicast group, first octet in the high byte
    float bitrateFactor = 1.0f;  // carried when carriesBitrate()
    quint32 streamId = 0;        // carried otherwise

protected:
    // Whether a state >= 0 ends with the bitrate factor rather than the stream id.
    virtual bool carriesBitrate() const = 0;
};

// Code 72, central to seat: a screen share started.
class ScreenShareCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 20;
    bool write() override;
    bool read() override;

    quint32 ssrc = 0;
    quint16 port = 0;          // the stream's RTP payload size
    quint32 groupAddress = 0;
    quint16 seatCount = 0;
};

// Codes 101 and 102, seat to central: a media receive report. The optional pair (port and a
// value) is carried once after the receiver started; hasExtra tells whether it is present.
class RtpReportCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 16;
    static constexpr int ExtraFrameSize = 22;
    bool write() override;
    bool read() override;

    quint32 expected = 0;
    quint32 received = 0;
    bool hasExtra = false;
    quint16 port = 0;
    quint32 extra = 0;
};

// Code 103, central to seat: the stream source to ask for retransmissions (port 0 and an empty
// address: none).
class RtpPeerCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 12;
    bool write() override;
    bool read() override;

    quint16 port = 0;
    TextStream address;
};

// Code 161, central to seat: a live video broadcast started.
class VideoLiveCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 12;
    bool write() override;
    bool read() override;

    quint16 payloadSize = 0;
    quint16 seatCount = 0;
};

// Code 162, central to seat: the live video session (0, 0 = ended).
class VideoLiveSessionCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 16;
    bool write() override;
    bool read() override;

    quint32 streamId = 0;
    quint32 groupAddress = 0;
};

// Code 20, central to seat: the synchronised video's playback state.
class SyncVideoStateCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 45;
    bool write() override;
    bool read() override;

    quint32 identity = 0;      // 0 stops the synchronised video
    quint64 hostClock = 0;
    quint64 seekMark = 0;
    quint64 position = 0;
    bool playing = false;      // flag bit 1
    bool paused = false;       // flag bit 2
    bool mute = false;         // flag bit 3
    double volume = 0.0;
};
