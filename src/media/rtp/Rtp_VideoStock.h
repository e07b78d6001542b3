#pragma once

#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/H264Convert.h"
#include "media/rtp/IRtpStock.h"
#include "media/rtp/StockReader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class H264_Rtp_Data;
class MediaFrame;

// One slot of the video store: the FEC group of one frame.
struct VideoGroup
{
    ~VideoGroup();

    bool isFilled() const { return filled.load(std::memory_order_acquire); }
    bool isComplete() const { return isFilled() && dataCount.load() == k; }
    bool isRebuildable() const
    {
        return isFilled() && !broken && dataCount.load() < k && dataCount.load() + parityCount.load() >= k;
    }

    qint64 created = 0;
    qint64 firstFill = 0;
    std::atomic<qint64> lastWrite{0};
    std::unique_ptr<std::atomic<H264_Rtp_Data *>[]> packets; // k + m entries once filled
    int k = 0;
    int m = 0;
    std::atomic<int> dataCount{0};
    std::atomic<int> parityCount{0};
    std::atomic<bool> filled{false};
    std::atomic<bool> keyFlag{false};
    bool broken = false; // a rebuilt packet came out impossible: never assembled
    quint16 frameNumber = 0;
    int keyFrameCounter = -1;
    qint64 frameTime = 0;
};

// What a retransmission server sees of a stored group.
struct VideoGroupView
{
    std::atomic<H264_Rtp_Data *> *packets = nullptr;
    int k = 0;
    int m = 0;
    bool keyFrame = false;
    int dataCount = 0;
};

// The packet store of one video stream end: one FEC group per frame in a ring of slots, repair from
// parity, ordered hand-out of frames on a receiver, retransmission requests and leases.
class Rtp_VideoStock : public IRtpStock
{
public:
    explicit Rtp_VideoStock(bool debug = false, RtpStockClock clock = {});
    ~Rtp_VideoStock() override;

    Rtp_VideoStock(const Rtp_VideoStock &) = delete;
    Rtp_VideoStock &operator=(const Rtp_VideoStock &) = delete;

    // role 0 sender, 1 receiver. False (and not started) when already started or the payload size
    // cannot be coded.
    bool start(int payloadSize, int permits, int role, int timeout1, int timeout2, int depth);
    void release();
    bool isStarted() const { return m_started; }

    // 0 stored (the store owns the packet), -1 refused (the caller deletes it), n > 0: the table
    // needs n more slots (expand(n), then write again).
    int write(H264_Rtp_Data *packet);
    // False when the readers did not give their leases back in time; the table is then unchanged.
    bool expand(int n);

    bool decodeStep(bool noRebuild);
    bool expireStep();
    bool freeExpired();
    bool readFrame(std::unique_ptr<MediaFrame> &frame, FrameReadInfo &info);
    bool nackStep(quint16 &frameNumber, QVector<quint16> &packets, quint16 &needed);
    bool missingOf(quint16 frameNumber, QVector<quint16> &packets, quint16 &needed);
    bool isConsumed(quint16 frameNumber) const;
    void setDelay(int ms);
    int delay() const { return m_delay; }

    StockReader *openReader();
    void closeReader(StockReader *reader);
    bool advanceReader(StockReader *reader);
    // -1 the frame is not there, 0 its group holds no packet, else k with the group in view.
    int readGroup(quint16 frameNumber, const StockReader *reader, VideoGroupView &view) const;

    int pendingCount() const override { return m_pending.load(); }
    bool hasData() const override { return m_hasData.load(); }

    // Packets dropped because a field was impossible or disagreed with their group.
    int droppedCount() const { return m_dropped.load(); }
    int rebuiltCount() const { return m_rebuilt; }
    int brokenCount() const { return m_broken; }
    int tableSize() const { return m_size; }
    const FecMatrixCache &matrices() const { return m_matrices; }

private:
    qint64 now() const;
    int distance(int from, int to) const { return (to - from + m_size) % m_size; }
    int step(int slot, int n = 1) const { return (slot + n) % m_size; }
    int used() const { return distance(m_free.load(), m_write.load()); }
    bool behind(int cursor, int other) const;

    bool validPacket(const H264_Rtp_Data *packet) const;
    void appendGroup(quint16 frameNumber, qint64 time);
    int storeAt(int slot, H264_Rtp_Data *packet);
    void fillGroup(int slot, H264_Rtp_Data *packet);
    int addPacket(int slot, H264_Rtp_Data *packet);
    void decodeGroup(VideoGroup *group);
    void unexpectKeyFrame(int slot);
    void expectKeyFrame();
    void passRead(int slot, VideoGroup *group, FrameReadInfo &info);
    bool handOut(VideoGroup *group, std::unique_ptr<MediaFrame> &frame);
    void fillMissing(const VideoGroup *group, QVector<quint16> &packets, quint16 &needed) const;
    int slotOf(quint16 frameNumber) const;

    bool m_debug;
    RtpStockClock m_clock;
    QElapsedTimer m_timer;
    bool m_started = false;
    int m_payloadSize = 0;
    int m_permits = 0;
    int m_role = 0;
    int m_timeout1 = 0;
    int m_timeout2 = 0;
    int m_depth = 0;
    int m_delay = 30;

    std::vector<VideoGroup *> m_slots;
    int m_size = 0;
    std::atomic<int> m_write{0};
    std::atomic<int> m_free{0};
    std::atomic<int> m_expiry{0};
    std::atomic<int> m_decode{0};
    std::atomic<int> m_nack{0};
    std::atomic<int> m_read{0};
    int m_lastFrame = -1;
    bool m_expectKey = true;
    int m_lastKeyCounter = -1;
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_hasData{false};
    std::atomic<int> m_dropped{0};
    int m_rebuilt = 0;
    int m_broken = 0;

    std::unique_ptr<QSemaphore> m_semaphore;
    std::atomic<bool> m_growing{false};
    mutable QMutex m_mutex;
    QHash<int, StockReader *> m_readers;
    int m_readerId = 0;

    H264Convert m_convert;
    FecMatrixCache m_matrices;
};
