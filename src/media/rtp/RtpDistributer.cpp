#include "media/rtp/RtpDistributer.h"

#include "media/rtp/FrameRateController.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/base/WorkSignal.h"
#include "net/udp/Udper.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSemaphore>

#include <climits>
#include <functional>
#include <thread>

namespace {

// With both rings empty the send loop sleeps until an encoder queues something (or stop): the
// rings and the encoders notify, so its bound is only a safety net. Two rings that no shared signal
// covers are looked at every millisecond, as nothing wakes the loop for both.
constexpr std::chrono::milliseconds SendUncoveredWait{1};
// The freeing threads sleep until their store says a slot may go.
constexpr std::chrono::milliseconds FreeIdleBound{1000};
// Past its longest try the sender waits for its permits in slices this long, looking at the
// sound and its running flag between them.
constexpr int BlockingSliceMs = 10;

void distributerRaiseTo(std::atomic<int> &value, qint64 to)
{
    int seen = value.load();
    while (to > seen && !value.compare_exchange_weak(seen, int(std::min<qint64>(to, INT_MAX)))) {
    }
}

} // namespace

// Frees the expired slots of one store on its own thread, so the send loop never pays for it.
class RtpDistributer::FreeLoop
{
public:
    FreeLoop(std::function<bool()> freeOne, WorkSignal *wake, const std::atomic<bool> &senderStarted)
        : m_freeOne(std::move(freeOne)), m_wake(wake), m_senderStarted(senderStarted)
    {
    }
    ~FreeLoop() { halt(); }

    void run()
    {
        // Without a store there is nothing to free.
        if (m_thread.joinable() || !m_wake)
            return;
        m_stop = false;
        m_thread = std::thread([this] {
            for (;;) {
                const std::uint64_t seen = m_wake->generation();
                if (m_stop || !m_senderStarted)
                    break;
                while (!m_stop && m_freeOne()) {
                }
                m_wake->waitFor(seen, FreeIdleBound);
            }
        });
    }

    // Also when the sender stops: its stop clears the flag first, then halts.
    void halt()
    {
        m_stop = true;
        if (!m_thread.joinable())
            return;
        m_wake->notify();
        m_thread.join();
    }

private:
    std::function<bool()> m_freeOne;
    WorkSignal *m_wake; // the store's
    const std::atomic<bool> &m_senderStarted;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

RtpDistributer::RtpDistributer(QObject *parent)
    : QThread(parent)
{
}

RtpDistributer::~RtpDistributer()
{
    stop();
}

void RtpDistributer::setSources(Rtp_VideoStock *videoStore, RtpPacketRing *packetRing, FrameRateController *rate,
                                QSemaphore *semaphore, int permitsPerFrame)
{
    if (m_started)
        return;
    m_videoStore = videoStore;
    m_packetRing = packetRing;
    m_rate = rate;
    m_semaphore = semaphore;
    m_permitsPerFrame = std::max(1, permitsPerFrame);
}

void RtpDistributer::setAudioSources(Rtp_AudioStock *audioStore, RtpAudioRing *audioRing)
{
    if (m_started)
        return;
    m_audioStore = audioStore;
    m_audioRing = audioRing;
}

void RtpDistributer::setSignal(WorkSignal *signal)
{
    if (!m_started)
        m_signal = signal;
}

void RtpDistributer::setIdleBound(std::chrono::milliseconds bound)
{
    if (!m_started)
        m_idleBound = bound;
}

void RtpDistributer::setTargets(const QString &addressA, quint16 portA, const QString &addressB, quint16 portB,
                                bool useA)
{
    if (m_started)
        return;
    QMutexLocker lock(&m_targetMutex);
    m_addressA = addressA;
    m_portA = portA;
    m_addressB = addressB;
    m_portB = portB;
    m_useA = useA;
}

void RtpDistributer::start(const QString &bindAddress)
{
    if (m_started)
        return;
    m_started = true;
    emit startedChanged();
    m_bindAddress = bindAddress;
    m_netError = false;
    QThread::start(QThread::InheritPriority);
}

void RtpDistributer::selectTarget(bool useA)
{
    if (m_started)
        m_useA = useA;
}

void RtpDistributer::stop()
{
    if (!m_started)
        return;
    qDebug() << "RtpDistributer stop 1";
    m_started = false;
    emit startedChanged();
    if (m_signal)
        m_signal->notify();
    if (m_packetRing)
        m_packetRing->signal()->notify();
    if (m_audioRing)
        m_audioRing->signal()->notify();
    quit();
    wait();
    m_endMark.joined();
    qDebug() << "RtpDistributer stop 2";
}

void RtpDistributer::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    // The socket is made, used and closed by this one thread: the send loop runs here, so no other
    // thread ever touches it.
    Udper socket(nullptr);
    socket.open(m_bindAddress, 0, false);
    socket.bind();
    m_netError = socket.hasError();
    emit netErrorChanged();
    qDebug() << "RtpDistributer run" << m_netError.load();
    if (!m_netError)
        sendLoop(socket);
    qDebug() << "RtpDistributer run end 1";
    socket.close();
    m_held.reset();
    qDebug() << "RtpDistributer run end 2";
}

void RtpDistributer::idle()
{
    // The shared signal, or the one ring's own when the stream has only one.
    WorkSignal *wake = m_signal;
    if (!wake && !m_audioRing && m_packetRing)
        wake = m_packetRing->signal();
    else if (!wake && m_audioRing && !m_packetRing)
        wake = m_audioRing->signal();
    if (!wake) {
        std::this_thread::sleep_for(SendUncoveredWait);
        return;
    }
    const std::uint64_t seen = wake->generation();
    const bool videoWaiting = m_packetRing && !m_packetRing->isEmpty();
    const bool audioWaiting = m_audioRing && !m_audioRing->isEmpty();
    if (!videoWaiting && !audioWaiting && m_started)
        wake->waitFor(seen, m_idleBound);
}

void RtpDistributer::sendLoop(Udper &socket)
{
    FreeLoop videoFree([this] { return m_videoStore && m_videoStore->freeExpired(); },
                       m_videoStore ? &m_videoStore->freeSignal() : nullptr, m_started);
    std::unique_ptr<FreeLoop> audioFree;
    videoFree.run();
    if (m_audioRing) {
        audioFree = std::make_unique<FreeLoop>([this] { return m_audioStore && m_audioStore->freeExpired(); },
                                               m_audioStore ? &m_audioStore->freeSignal() : nullptr, m_started);
        audioFree->run();
    }
    bool useA = m_useA;
    m_turnClock.start();
    m_lastAudioTurn = -1;
    qDebug() << "RtpDistributer send begin";
    m_audioCount = 0;
    m_waiting = false;
    QElapsedTimer clock;
    clock.start();

    while (m_started) {
        if (sendAudio(socket, audioFree.get()))
            continue;
        if (!m_held && m_packetRing) {
            m_held.reset(m_packetRing->pop());
            if (m_held && m_signal)
                m_signal->notify();
        }
        if (!m_held) {
            idle();
            continue;
        }
        if (useA != m_useA.load())
            useA = m_useA;
        if (!m_waiting) {
            m_waiting = true;
            m_waitStart = clock.elapsed();
        }
        const int longest = m_rate ? m_rate->longestWait() : 334;
        bool taken = !m_semaphore;
        if (m_semaphore) {
            // The sound never waits behind a picture: the permits are waited for in slices, and
            // the sound gets its turn after each. Past the longest try the slices grow longer
            // (the frame rate is at its lowest by then), but no slice is longer than half a sound
            // packet's 20 ms.
            const int slice = clock.elapsed() - m_waitStart < longest ? 1 : BlockingSliceMs;
            taken = m_semaphore->tryAcquire(m_permitsPerFrame, slice);
            if (!taken)
                continue;
        }
        if (!m_started) {
            if (taken && m_semaphore)
                m_semaphore->release(m_permitsPerFrame);
            break;
        }
        const qint64 waited = clock.elapsed() - m_waitStart;
        m_waiting = false;
        distributerRaiseTo(m_longestPermitWaitMs, waited);
        if (m_rate)
            m_rate->update(int(waited));
        {
            QMutexLocker lock(&m_targetMutex);
            const QString host = useA ? m_addressA : m_addressB;
            const quint16 port = useA ? m_portA : m_portB;
            lock.unlock();
            for (auto &packet : m_held->packets) {
                if (!packet)
                    continue;
                socket.send(packet->buffer, packet->wireLength(), host, port);
                if (m_videoPacketsSent++ == 0)
                    qDebug() << "rtp video first cache " << packet->extension.frameCounter;
                storeVideo(std::move(packet), videoFree);
                // A key frame is many packets: the sound goes out between them.
                while (sendAudio(socket, audioFree.get())) {
                }
            }
        }
        if (m_semaphore)
            m_semaphore->release(m_permitsPerFrame);
        m_held.reset();
        ++m_framesSent;
    }

    qDebug() << "RtpDistributer send end 1";
    videoFree.halt();
    if (audioFree)
        audioFree->halt();
    qDebug() << "RtpDistributer send end 2";
}

bool RtpDistributer::sendAudio(Udper &socket, FreeLoop *audioFree)
{
    if (!m_audioRing)
        return false;
    const qint64 now = m_turnClock.elapsed();
    if (m_lastAudioTurn >= 0)
        distributerRaiseTo(m_longestAudioTurnMs, now - m_lastAudioTurn);
    m_lastAudioTurn = now;
    std::unique_ptr<Speex_Rtp_Data> packet(m_audioRing->pop());
    if (!packet)
        return false;
    if (m_signal)
        m_signal->notify();
    ++m_audioPacketsTaken;
    // Every sound packet goes out at once, and into the store for the repairs: a receiver whose
    // repair link is not up yet (the first seconds of a stream) or answers late still plays the
    // sound whole, and a single loss is rebuilt from the low-rate copy in the next packet.
    {
        QMutexLocker lock(&m_targetMutex);
        const bool useA = m_useA;
        const QString host = useA ? m_addressA : m_addressB;
        const quint16 port = useA ? m_portA : m_portB;
        lock.unlock();
        socket.send(packet->buffer, packet->bufferSize, host, port);
        ++m_audioPacketsSent;
    }
    if (m_audioCount++ == 0)
        qDebug() << "rtp audio first cache " << packet->header.sequenceNumber;
    if (!m_audioStore)
        return true;
    int result = m_audioStore->write(packet.get());
    if (result > 0 && audioFree) {
        audioFree->halt();
        const bool grown = m_audioStore->expand(result);
        audioFree->run();
        result = grown ? m_audioStore->write(packet.get()) : -1;
    }
    if (result == 0)
        packet.release();
    while (m_audioStore->decodeStep(true)) {
    }
    while (m_audioStore->expireStep()) {
    }
    return true;
}

void RtpDistributer::storeVideo(std::unique_ptr<H264_Rtp_Data> packet, FreeLoop &videoFree)
{
    if (!m_videoStore)
        return;
    int result = m_videoStore->write(packet.get());
    if (result > 0) {
        videoFree.halt();
        const bool grown = m_videoStore->expand(result);
        videoFree.run();
        result = grown ? m_videoStore->write(packet.get()) : -1;
    }
    if (result == 0)
        packet.release();
    while (m_videoStore->decodeStep(true)) {
    }
    while (m_videoStore->expireStep()) {
    }
}
