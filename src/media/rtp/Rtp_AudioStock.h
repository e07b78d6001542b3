#pragma once

#include "media/rtp/IRtpStock.h"
#include "media/rtp/StockReader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <memory>
#include <vector>

class Speex_Rtp_Data;

// One slot of the audio store: the packet of one RTP sequence number.
struct AudioSlot
{
    ~AudioSlot();

    qint64 created = 0;
    std::atomic<qint64> lastWrite{0};
    quint16 sequenceNumber = 0;
    std::atomic<Speex_Rtp_Data *> packet{nullptr};
};

// The packet store of one audio stream end: one slot per sequence number, a lost frame rebuilt from
// the redundant copy in the next packet, ordered hand-out, retransmission requests and leases.
class Rtp_AudioStock : public IRtpStock
{
public:
    explicit Rtp_AudioStock(bool debug = false, RtpStockClock clock = {});
    ~Rtp_AudioStock() override;

    Rtp_AudioStock(const Rtp_AudioStock &) = delete;
    Rtp_AudioStock &operator=(const Rtp_AudioStock &) = delete;

    bool start(int permits, int role, int timeout1, int timeout2, int depth);
    void release();
    bool isStarted() const { return m_started; }

    // 0 stored, -1 refused (the caller deletes the packet), n > 0: expand(n) and write again.
    int write(Speex_Rtp_Data *packet);
    bool expand(int n);

    bool decodeStep(bool noRebuild);
    bool expireStep();
    bool freeExpired();
    // One step of the read cursor; a packet (part 1 only) is handed out when frame is set.
    bool readFrame(std::unique_ptr<Speex_Rtp_Data> &frame);
    // 1 a request for sequenceNumber is due, 0 moved without one, -1 could not move.
    int nackStep(quint16 &sequenceNumber);
    bool isMissing(quint16 sequenceNumber) const;
    void setDelay(int ms);

    StockReader *openReader();
    void closeReader(StockReader *reader);
    bool advanceReader(StockReader *reader);
    // 1 with the packet, 0 the slot is empty, -1 not found.
    int readPacket(quint16 sequenceNumber, const StockReader *reader, const Speex_Rtp_Data *&packet) const;

    int pendingCount() const override { return m_pending.load(); }
    bool hasData() const override { return m_hasData.load(); }
    int droppedCount() const { return m_dropped.load(); }
    int rebuiltCount() const { return m_rebuilt; }
    int tableSize() const { return m_size; }

private:
    qint64 now() const;
    int distance(int from, int to) const { return (to - from + m_size) % m_size; }
    int step(int slot, int n = 1) const { return (slot + n) % m_size; }
    int used() const { return distance(m_free.load(), m_write.load()); }
    bool behind(int cursor, int other) const;
    void appendSlot(quint16 sequenceNumber, qint64 time);
    int storeAt(int slot, Speex_Rtp_Data *packet);
    int slotOf(quint16 sequenceNumber) const;
    int slotFrom(int start, quint16 sequenceNumber) const;

    bool m_debug;
    RtpStockClock m_clock;
    QElapsedTimer m_timer;
    bool m_started = false;
    int m_permits = 0;
    int m_role = 0;
    int m_timeout1 = 0;
    int m_timeout2 = 0;
    int m_depth = 0;
    int m_delay = 30;

    std::vector<AudioSlot *> m_slots;
    int m_size = 0;
    std::atomic<int> m_write{0};
    std::atomic<int> m_free{0};
    std::atomic<int> m_expiry{0};
    std::atomic<int> m_decode{0};
    std::atomic<int> m_nack{0};
    std::atomic<int> m_read{0};
    int m_lastSequence = -1;
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_hasData{false};
    std::atomic<int> m_dropped{0};
    int m_rebuilt = 0;

    std::unique_ptr<QSemaphore> m_semaphore;
    std::atomic<bool> m_growing{false};
    mutable QMutex m_mutex;
    QHash<int, StockReader *> m_readers;
    int m_readerId = 0;
};
