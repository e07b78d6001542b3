#pragma once

#include "media/rtp/IRtpStock.h"
#include "net/udp/IRtpReceiver.h"
#include "net/base/RingQueue.h"
#include "net/base/WorkSignal.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class H264_Rtp_Data;
class RtpPacker;
class Speex_Rtp_Data;
class TransUdper;

// The receive hub: the UDP transport hands it every RTP datagram it accepts (it is the
// transport's IRtpReceiver), and its pump thread offers each packet to the receive drivers in
// ascending id order until one takes it, stepping every driver on the way. With nothing to do the
// pump sleeps until a packet comes, a driver's retransmission link hands it something, or a
// driver's next wait ends. The drivers belong to their owners; the hub only holds them between add
// and remove.
class RtpPackManager : public IRtpReceiver
{
public:
    static constexpr int VideoPacketRing = 1024;
    static constexpr int AudioPacketRing = 256;

    explicit RtpPackManager(RtpStockClock clock = {});
    ~RtpPackManager();

    RtpPackManager(const RtpPackManager &) = delete;
    RtpPackManager &operator=(const RtpPackManager &) = delete;

    // Before start. The hub hangs itself on the transport as its receiver; null is allowed (the
    // packets then come through takeVideo and takeAudio from the caller).
    void setUdper(TransUdper *udper);

    void add(RtpPacker *packer);
    // The driver of that id, or null; the caller owns it again.
    RtpPacker *remove(quint32 id);
    // Only while stopped: every driver goes into the list.
    bool takeAll(QList<RtpPacker *> &packers);

    bool start(bool video, bool audio);
    void stop();
    // Something the drivers' steps look at changed outside the pump (reports started): the pump
    // looks again at once.
    void wake() { m_wake.notify(); }
    // The longest the pump sleeps when no driver waits for anything; every packet, link event,
    // stop and wake ends the sleep earlier. Before start (tests set it long).
    void setIdleBound(std::chrono::milliseconds bound) { m_idleBound = bound; }
    bool isRunning() const { return m_running.load(); }
    int count() const;

    // IRtpReceiver (the transport's worker thread).
    Result takeVideo(const uint8_t *datagram, int length, int payloadSize, quint32 source) override;
    Result takeAudio(const uint8_t *datagram, int length, quint32 source) override;

    // One pass of the pump over both kinds on the caller's thread; only while stopped (tests step
    // the drivers this way on their own clock). True when a driver or a packet was busy.
    bool pumpOnce();

    // Packets that no driver took.
    quint64 strayCount() const { return m_stray.load(); }

private:
    void run();
    void startPump();
    void stopPump();
    void accept(bool on);
    qint64 now() const;
    bool videoPass(qint64 now);
    bool audioPass(qint64 now);
    // Until the first driver's wait ends, at most the idle bound.
    std::chrono::milliseconds idleWait(qint64 now) const;

    RtpStockClock m_clock;
    TransUdper *m_udper = nullptr;
    bool m_video = false;
    bool m_audio = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_pumping{false};
    std::thread m_pump;
    qint64 m_clockStart = 0;
    std::atomic<quint64> m_stray{0};
    std::chrono::milliseconds m_idleBound{1000};
    // Notified by both packet rings, the drivers' books, stop and wake.
    WorkSignal m_wake;

    RingQueue<H264_Rtp_Data> m_videoPackets;
    RingQueue<Speex_Rtp_Data> m_audioPackets;
    // Changed only while the pump is stopped; the pump reads it alone while it runs.
    std::map<quint32, RtpPacker *> m_packers;
    // Serialises add, remove, start and stop (the owners' threads).
    mutable std::mutex m_mutex;
};
