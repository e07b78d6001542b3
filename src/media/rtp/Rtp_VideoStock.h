#pragma once

#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/H264Convert.h"
#include "media/rtp/IRtpStock.h"
#include "media/rtp/RtpSlotRing.h"
#include "media/rtp/StockReader.h"
#include "net/base/BoundedLog.h"

#include <QVector>

#include <atomic>
#include <memory>

class H264_Rtp_Data;
class MediaFrame;

// One slot of the video store: the FEC group of one frame.
struct VideoGroup
{
    VideoGroup(quint16 frameNumber, qint64 time);
    ~VideoGroup();

    bool isFilled() const { return filled.load(std::memory_order_acquire); }
    bool isComplete() const { return isFilled() && dataCount.load() == k; }
    bool isRebuildable() const
    {
        return isFilled() && !broken && dataCount.load() < k && dataCount.load() + parityCount.load() >= k;
    }
    // Complete, or enough packets to rebuild it.
    bool isWhole() const { return isFilled() && !broken && dataCount.load() + parityCount.load() >= k; }
    int packetCount() const { return dataCount.load() + parityCount.load(); }
    // Packets that claimed this frame but disagreed with the group (their k, m or sequence numbers,
    // or other bytes under a number it holds) stand against it: two senders claim the frame, and
    // the group is shown only whole, with its parity agreeing with its data. Each distinct packet of
    // the other telling counts once; those of any further telling count as one.
    int rivals() const { return (other ? other->packetCount() : 0) + (strayed ? 1 : 0); }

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
    bool strayed = false; // a packet disagreed with both tellings, or brought other bytes under a held number
    bool lent = false; // the other telling's arrays were the group's once (retransmission readers may read them)
    bool early = false; // its first packet came ahead of the frames before it (their numbers were skipped)
    bool cameFirst = true; // the telling whose packet filled the slot; a later one is the other telling at first
    int paritySound = -1; // read thread: whether a contested group's data gives its parity, -1 not looked at
    bool unassembled = false; // read thread: its data packets did not make an access unit
    quint16 sequenceBase = 0; // the RTP sequence number of packet 1: every packet's is base + number - 1
    quint16 frameNumber = 0;
    int keyFrameCounter = -1;
    qint64 frameTime = 0;
    // The frame as the first packet that disagreed tells it (copies of the packets that agree with
    // that one): another host may send packets ahead of the sender's, and the frame is whichever of
    // the two may be shown, whole with its parity agreeing (any number of packets of other tellings
    // cannot crowd out the frame's own once they make it so). Writer's thread; its arrays stay until
    // the slot goes, as a retransmission reader may still read them after the two changed places.
    std::unique_ptr<VideoGroup> other;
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
class Rtp_VideoStock : public IRtpStock, private RtpSlotRing<VideoGroup, &VideoGroup::frameNumber>
{
    using Ring = RtpSlotRing<VideoGroup, &VideoGroup::frameNumber>;

public:
    explicit Rtp_VideoStock(bool debug = false, RtpStockClock clock = {});
    ~Rtp_VideoStock() override;

    Rtp_VideoStock(const Rtp_VideoStock &) = delete;
    Rtp_VideoStock &operator=(const Rtp_VideoStock &) = delete;

    // role 0 sender, 1 receiver. False (and not started) when already started or the payload size
    // cannot be coded.
    bool start(int payloadSize, int permits, int role, int timeout1, int timeout2, int depth);
    void release();
    using Ring::isStarted;

    // 0 stored (the store owns the packet), -1 refused (the caller deletes it), n > 0: the table
    // needs n more slots (expand(n), then write again).
    int write(H264_Rtp_Data *packet);
    // False when the table would pass RtpConst::StockMaxSlots; the table is then unchanged and the
    // caller drops the packet. Retransmission readers never hold it up: leases move with the slots.
    bool expand(int n);

    bool decodeStep(bool noRebuild);
    using Ring::expireStep;
    using Ring::freeSignal;
    using Ring::msUntilDue;
    using Ring::freeExpired;
    bool readFrame(std::unique_ptr<MediaFrame> &frame, FrameReadInfo &info);
    bool nackStep(quint16 &frameNumber, QVector<quint16> &packets, quint16 &needed);
    bool missingOf(quint16 frameNumber, QVector<quint16> &packets, quint16 &needed);
    bool isConsumed(quint16 frameNumber) const;
    // The frame handed out last was not shown after all (the player's ring had no room for it): the
    // pictures after it are decoded on a picture the decoder never had, so none is handed out
    // before the next key frame. Receive driver's thread.
    void dropInterval();
    // True while the read cursor waits for a key frame (receive driver's thread).
    bool expectsKeyFrame() const { return m_expectKey; }
    using Ring::setDelay;
    using Ring::delay;

    using Ring::openReader;
    using Ring::closeReader;
    using Ring::advanceReader;
    // -1 the frame is not there, 0 its group holds no packet, else k with the group in view.
    int readGroup(quint16 frameNumber, const StockReader *reader, VideoGroupView &view) const;

    int pendingCount() const override { return m_pending.load(); }
    bool hasData() const override { return m_hasData.load(); }

    // Packets dropped because a field was impossible or disagreed with their group, because
    // their frame number was far from the window of the newest one (a receiver's store follows
    // only a run of such packets, restartCount), and because the store had let go of their frame.
    using Ring::droppedCount;
    using Ring::farCount;
    using Ring::lateCount;
    using Ring::restartCount;
    using Ring::storedBytes;
    using Ring::rebuiltCount;
    int brokenCount() const { return m_broken; }
    using Ring::tableSize;
    const FecMatrixCache &matrices() const { return m_matrices; }

private:
    bool validPacket(const H264_Rtp_Data *packet) const;
    int storeAt(int slot, H264_Rtp_Data *packet);
    void fillGroup(int slot, H264_Rtp_Data *packet);
    int addPacket(int slot, H264_Rtp_Data *packet);
    // Keeps a copy of a packet that disagreed with the slot's group in the other one (once per
    // packet number), and makes that one the group once it tells the frame better.
    void keepRival(int slot, const H264_Rtp_Data *packet);
    // Makes the other telling the group (writer's thread).
    void takeOther(VideoGroup *group);
    // A telling of a contested frame that may be shown: whole, with a parity packet that agrees with
    // its data. One without parity, or whose parity disagrees, never is.
    bool mayShow(VideoGroup *telling);
    void decodeGroup(VideoGroup *group);
    // A group shown for what it claims: not contested, or whole with its parity agreeing.
    bool believed(VideoGroup *group);
    // The key frame the read cursor waits for: only a whole one ends the wait (a packet of one,
    // which anyone may send numbered far ahead, does not draw the cursor past the frames before it).
    void keyFrameWhole(int slot);
    void unexpectKeyFrame(int slot);
    void expectKeyFrame();
    void passRead(int slot, VideoGroup *group, FrameReadInfo &info);
    // Passes a frame without showing it: the pictures after it until the next key frame would be
    // decoded on a picture the decoder never had, so the cursor waits for that key frame.
    void passUnshown(int slot, VideoGroup *group, FrameReadInfo &info);
    bool handOut(VideoGroup *group, std::unique_ptr<MediaFrame> &frame);
    // Whether the group's data holds a unit only a key picture has, marked or not.
    static bool holdsKeyUnit(const VideoGroup *group);
    // A group packets disagreed about is shown only when its data gives the parity it holds.
    bool paritySound(VideoGroup *group);
    void fillMissing(const VideoGroup *group, QVector<quint16> &packets, quint16 &needed) const;

    int m_payloadSize = 0;
    bool m_expectKey = true;
    bool m_waitEnded = false; // the frame at the read cursor ended a wait for a key frame
    int m_lastKeyCounter = -1;
    int m_broken = 0;

    H264Convert m_convert;
    FecMatrixCache m_matrices;
    // Damaged, lost and forged frames come one after the other on a lossy or hostile network: a
    // line per kind, then a count.
    BoundedLog m_log;
};
