#include "media/receive/RtpPackManager.h"

#include "media/receive/RtpPacker.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/udp/TransUdper.h"

#include <QDebug>
#include <QElapsedTimer>

#include <chrono>

namespace {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

RtpPackManager::RtpPackManager(RtpStockClock clock)
    : m_clock(std::move(clock))
    , m_videoPackets(VideoPacketRing)
    , m_audioPackets(AudioPacketRing)
{
    m_videoPackets.shareSignal(&m_wake);
    m_audioPackets.shareSignal(&m_wake);
}

RtpPackManager::~RtpPackManager()
{
    stop();
    if (m_udper)
        m_udper->setRtpReceiver(nullptr);
}

void RtpPackManager::setUdper(TransUdper *udper)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running.load())
        return;
    if (m_udper)
        m_udper->setRtpReceiver(nullptr);
    m_udper = udper;
    if (m_udper)
        m_udper->setRtpReceiver(this);
}

qint64 RtpPackManager::now() const
{
    return (m_clock ? m_clock() : steadyMs()) - m_clockStart;
}

int RtpPackManager::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_packers.size());
}

void RtpPackManager::add(RtpPacker *packer)
{
    if (!packer)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    packer->reset();
    packer->setWake(&m_wake);
    if (m_running.load()) {
        if (m_udper)
            m_udper->joinGroup(packer->group());
        stopPump();
        m_packers[packer->id()] = packer;
        startPump();
    } else {
        m_packers[packer->id()] = packer;
    }
    qDebug() << "RtpPacker Add" << packer->id();
}

RtpPacker *RtpPackManager::remove(quint32 id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_packers.find(id);
    if (found == m_packers.end())
        return nullptr;
    RtpPacker *packer = found->second;
    packer->setWake(nullptr);
    if (!m_running.load()) {
        m_packers.erase(found);
        return packer;
    }
    stopPump();
    qDebug() << "RtpPacker Remove" << id;
    if (m_udper)
        m_udper->leaveGroup(packer->group());
    packer->reset();
    m_packers.erase(found);
    if (!m_packers.empty()) {
        startPump();
    } else {
        // The last stream went: the hub stops with it.
        accept(false);
        m_running = false;
    }
    return packer;
}

bool RtpPackManager::takeAll(QList<RtpPacker *> &packers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running.load())
        return false;
    for (auto &entry : m_packers) {
        entry.second->setWake(nullptr);
        packers.append(entry.second);
    }
    m_packers.clear();
    return true;
}

bool RtpPackManager::start(bool video, bool audio)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((!video && !audio) || m_running.load())
        return false;
    m_video = video;
    m_audio = audio;
    m_clockStart = m_clock ? m_clock() : steadyMs();
    qDebug() << "RtpReceiving" << video << audio;
    accept(true);
    if (m_udper) {
        for (auto &entry : m_packers)
            m_udper->joinGroup(entry.second->group());
    }
    m_running = true;
    startPump();
    return true;
}

void RtpPackManager::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running.load())
        return;
    accept(false);
    m_running = false;
    stopPump();
    if (m_udper) {
        for (auto &entry : m_packers)
            m_udper->leaveGroup(entry.second->group());
    }
}

void RtpPackManager::accept(bool on)
{
    if (!m_udper)
        return;
    if (m_video)
        m_udper->acceptVideo = on;
    if (m_audio)
        m_udper->acceptAudio = on;
}

void RtpPackManager::startPump()
{
    m_pumping = true;
    m_pump = std::thread([this] { run(); });
}

void RtpPackManager::stopPump()
{
    m_pumping = false;
    m_wake.notify();
    if (m_pump.joinable())
        m_pump.join();
}

IRtpReceiver::Result RtpPackManager::takeVideo(const uint8_t *datagram, int length, int payloadSize, quint32 source)
{
    auto packet = std::make_unique<H264_Rtp_Data>();
    if (!packet->parse(datagram, length, payloadSize))
        return Malformed;
    packet->source = source;
    if (!m_videoPackets.push(packet.get()))
        return Full;
    packet.release();
    return Queued;
}

IRtpReceiver::Result RtpPackManager::takeAudio(const uint8_t *datagram, int length, quint32 source)
{
    auto packet = std::make_unique<Speex_Rtp_Data>();
    if (!packet->parse(datagram, length))
        return Malformed;
    packet->source = source;
    if (!m_audioPackets.push(packet.get()))
        return Full;
    packet.release();
    return Queued;
}

bool RtpPackManager::videoPass(qint64 now)
{
    std::unique_ptr<H264_Rtp_Data> packet(m_videoPackets.pop());
    // A popped packet keeps the pump going even when no driver wanted it.
    bool busy = packet != nullptr;
    for (auto &entry : m_packers) {
        const int result = entry.second->takeVideo(now, packet);
        busy |= result >= 0;
    }
    if (packet)
        ++m_stray;
    return busy;
}

bool RtpPackManager::audioPass(qint64 now)
{
    std::unique_ptr<Speex_Rtp_Data> packet(m_audioPackets.pop());
    bool busy = packet != nullptr;
    for (auto &entry : m_packers) {
        const int result = entry.second->takeAudio(now, packet);
        busy |= result >= 0;
    }
    if (packet)
        ++m_stray;
    return busy;
}

std::chrono::milliseconds RtpPackManager::idleWait(qint64 now) const
{
    std::chrono::milliseconds wait = m_idleBound;
    for (const auto &entry : m_packers) {
        const int due = entry.second->msUntilDue(now);
        if (due >= 0)
            wait = std::min(wait, std::chrono::milliseconds(due));
    }
    return wait;
}

bool RtpPackManager::pumpOnce()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running.load())
        return false;
    const bool video = videoPass(now());
    const bool audio = audioPass(now());
    return video || audio;
}

void RtpPackManager::run()
{
    for (auto &entry : m_packers)
        entry.second->startThreads();
    for (;;) {
        // Read before the flag: a stop between the two still ends the wait below.
        const std::uint64_t seen = m_wake.generation();
        if (!m_pumping.load())
            break;
        bool busy = false;
        if (m_video)
            busy |= videoPass(now());
        if (m_audio)
            busy |= audioPass(now());
        if (!busy)
            m_wake.waitFor(seen, idleWait(now()));
    }
    for (auto &entry : m_packers)
        entry.second->stopThreads();
}
