#pragma once

#include "media/rtp/IRtpStock.h"
#include "media/rtp/RtpSlotRing.h"
#include "media/rtp/StockReader.h"

#include <atomic>
#include <memory>

class Speex_Rtp_Data;

// One slot of the audio store: the packet of one RTP sequence number.
struct AudioSlot
{
    AudioSlot(quint16 sequenceNumber, qint64 time);
    ~AudioSlot();

    qint64 created = 0;
    std::atomic<qint64> lastWrite{0};
    quint16 sequenceNumber = 0;
    std::atomic<Speex_Rtp_Data *> packet{nullptr};
};

// The packet store of one audio stream end: one slot per sequence number, a lost frame rebuilt from
// the redundant copy in the next packet, ordered hand-out, retransmission requests and leases.
class Rtp_AudioStock : public IRtpStock, private RtpSlotRing<AudioSlot, &AudioSlot::sequenceNumber>
{
    using Ring = RtpSlotRing<AudioSlot, &AudioSlot::sequenceNumber>;

public:
    explicit Rtp_AudioStock(bool debug = false, RtpStockClock clock = {});
    ~Rtp_AudioStock() override;

    Rtp_AudioStock(const Rtp_AudioStock &) = delete;
    Rtp_AudioStock &operator=(const Rtp_AudioStock &) = delete;

    bool start(int permits, int role, int timeout1, int timeout2, int depth);
    void release();
    using Ring::isStarted;

    // 0 stored, -1 refused (the caller deletes the packet), n > 0: expand(n) and write again.
    int write(Speex_Rtp_Data *packet);
    bool expand(int n);

    bool decodeStep(bool noRebuild);
    using Ring::expireStep;
    using Ring::freeSignal;
    using Ring::msUntilDue;
    using Ring::freeExpired;
    // One step of the read cursor; a packet (part 1 only) is handed out when frame is set.
    bool readFrame(std::unique_ptr<Speex_Rtp_Data> &frame);
    // 1 a request for sequenceNumber is due, 0 moved without one, -1 could not move.
    int nackStep(quint16 &sequenceNumber);
    bool isMissing(quint16 sequenceNumber) const;
    // True when the read cursor has passed (or stands on) the packet's number.
    bool isConsumed(quint16 sequenceNumber) const;
    using Ring::setDelay;

    using Ring::openReader;
    using Ring::closeReader;
    using Ring::advanceReader;
    // 1 with the packet, 0 the slot is empty, -1 not found.
    int readPacket(quint16 sequenceNumber, const StockReader *reader, const Speex_Rtp_Data *&packet) const;

    int pendingCount() const override { return m_pending.load(); }
    bool hasData() const override { return m_hasData.load(); }
    using Ring::droppedCount;
    using Ring::farCount;
    using Ring::lateCount;
    using Ring::restartCount;
    using Ring::storedBytes;
    using Ring::rebuiltCount;
    using Ring::tableSize;

private:
    int storeAt(int slot, Speex_Rtp_Data *packet);
    int slotOf(quint16 sequenceNumber) const;
};
