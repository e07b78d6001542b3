#pragma once

#include "media/nack/NackCallback.h"
#include "media/receive/RtpReceiveCounter.h"
#include "media/receive/StreamSource.h"
#include "media/rtp/IRtpStock.h"
#include "net/base/RingQueue.h"

#include <QString>

#include <memory>

class IStatisticsObserver;
class MediaFrame;
class RtpNackLinkWorker;
class RtpPackManager;
class RtpPacker;
class Rtp_AudioStock;
class Rtp_VideoStock;
class Speex_Rtp_Data;

// The receive chain of one stream as a seat's presenting module builds it: the receiver stores and
// the players' frame rings, the retransmission client (book and link worker), the reception
// counter and the receive driver, entered in the receive hub. It refuses to start on a payload
// size that no stream of the system uses, as a command from the network may carry anything.
class RtpStreamReceiver
{
public:
    struct Config
    {
        quint32 ssrc = 0;
        QString group;
        int payloadSize = 0;
        int seatCount = 1;
        bool video = true;
        bool audio = false;
        bool retransmission = true;
        IStatisticsObserver *observer = nullptr;
        // Where the stream's packets must come from (StreamSource: every address unless the owner says).
        StreamSource source;
        int videoFrameRing = 200;
        int audioFrameRing = 200;
        bool debug = false; // the stores' own debug lines
    };

    explicit RtpStreamReceiver(RtpPackManager *hub, RtpStockClock clock = {});
    ~RtpStreamReceiver();

    RtpStreamReceiver(const RtpStreamReceiver &) = delete;
    RtpStreamReceiver &operator=(const RtpStreamReceiver &) = delete;

    // False (nothing started) when running, when neither kind is asked for, when the SSRC is 0,
    // or when the payload size is out of range or the stores refuse it.
    bool start(const Config &config);
    void stop();
    bool isStarted() const { return m_packer != nullptr; }

    // The counter begins its report schedule (once the receiver's own relay server listens, or
    // at once when there is none).
    void startReports();
    // The peer to ask for lost packets; port 0 leaves the link idle.
    bool connectTo(const QString &address, quint16 port);

    RingQueue<MediaFrame> *videoFrames() { return m_videoFrames.get(); }
    RingQueue<Speex_Rtp_Data> *audioFrames() { return m_audioFrames.get(); }
    Rtp_VideoStock *videoStore() { return m_videoStore.get(); }
    Rtp_AudioStock *audioStore() { return m_audioStore.get(); }
    RtpReceiveCounter &counter() { return m_counter; }
    NackCallback &book() { return m_book; }
    RtpNackLinkWorker *link() { return m_link.get(); }
    RtpPacker *packer() { return m_packer.get(); }

private:
    RtpPackManager *m_hub;
    RtpStockClock m_clock;
    NackCallback m_book;
    RtpReceiveCounter m_counter;
    std::unique_ptr<Rtp_VideoStock> m_videoStore;
    std::unique_ptr<Rtp_AudioStock> m_audioStore;
    std::unique_ptr<RingQueue<MediaFrame>> m_videoFrames;
    std::unique_ptr<RingQueue<Speex_Rtp_Data>> m_audioFrames;
    std::unique_ptr<RtpNackLinkWorker> m_link;
    std::unique_ptr<RtpPacker> m_packer;
};
