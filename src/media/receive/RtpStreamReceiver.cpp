#include "media/receive/RtpStreamReceiver.h"

#include "media/nack/RtpNackLinkWorker.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpPacker.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QDebug>

RtpStreamReceiver::RtpStreamReceiver(RtpPackManager *hub, RtpStockClock clock)
    : m_hub(hub)
    , m_clock(clock)
    , m_counter(clock)
{
}

RtpStreamReceiver::~RtpStreamReceiver()
{
    stop();
}

bool RtpStreamReceiver::start(const Config &config)
{
    if (isStarted() || !m_hub || (!config.video && !config.audio) || config.ssrc == 0)
        return false;
    if (!RtpConst::isStreamPayloadSize(config.payloadSize)) {
        qWarning() << "stream payload size refused" << config.payloadSize;
        return false;
    }
    if (config.video) {
        m_videoStore = std::make_unique<Rtp_VideoStock>(config.debug, m_clock);
        if (!m_videoStore->start(config.payloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1,
                                 RtpConst::StockTimeout2, RtpConst::ReceiverDepth)) {
            m_videoStore.reset();
            return false;
        }
        m_videoFrames = std::make_unique<RingQueue<MediaFrame>>(config.videoFrameRing);
    }
    if (config.audio) {
        m_audioStore = std::make_unique<Rtp_AudioStock>(config.debug, m_clock);
        m_audioStore->start(RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                            RtpConst::ReceiverDepth);
        m_audioFrames = std::make_unique<RingQueue<Speex_Rtp_Data>>(config.audioFrameRing);
    }
    NackCallback *book = nullptr;
    if (config.retransmission) {
        book = &m_book;
        m_link = std::make_unique<RtpNackLinkWorker>(config.payloadSize, book);
        m_link->start();
    }
    m_counter.reset(config.seatCount);
    m_packer = std::make_unique<RtpPacker>(config.ssrc, config.group, book, config.observer, &m_counter);
    m_packer->setSource(config.source);
    m_packer->setStocks(m_videoStore.get(), m_videoFrames.get(), m_audioStore.get(), m_audioFrames.get());
    m_hub->add(m_packer.get());
    return true;
}

void RtpStreamReceiver::stop()
{
    if (!m_packer)
        return;
    m_hub->remove(m_packer->id());
    if (m_link)
        m_link->stop();
    m_packer.reset();
    m_link.reset();
    m_videoFrames.reset();
    m_audioFrames.reset();
    if (m_videoStore)
        m_videoStore->release();
    if (m_audioStore)
        m_audioStore->release();
    m_videoStore.reset();
    m_audioStore.reset();
}

bool RtpStreamReceiver::connectTo(const QString &address, quint16 port)
{
    return m_link && m_link->connectTo(address, port);
}

void RtpStreamReceiver::startReports()
{
    m_counter.start();
    // The pump may sleep with nothing else due: the first report is due now on its schedule.
    if (m_hub)
        m_hub->wake();
}
