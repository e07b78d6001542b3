#pragma once

#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "net/base/RingQueue.h"

class Speex_Rtp_Data;

// The packets of one encoded video frame in sending order: data packets 1..k, then parity packets.
struct RtpPacketList
{
    H264Packer::Packets packets;
};

// Encoder -> sender hand-over rings (one producer, one consumer each).
using RtpPacketRing = RingQueue<RtpPacketList>;
using RtpAudioRing = RingQueue<Speex_Rtp_Data>;
