#include "media/stream/ScreenSharePresenter.h"

#include "media/decode/H264Decoder.h"

#include <QDebug>

#include <chrono>
#include <cstring>

ScreenSharePresenter::ScreenSharePresenter() : QThread(nullptr)
{
    m_decodedRing.allocate(DecodedCapacity);
    m_presentRing.allocate(PresentCapacity);
    m_decodedRing.shareSignal(&m_signal);
    m_presentRing.shareSignal(&m_signal);
}

ScreenSharePresenter::~ScreenSharePresenter()
{
    m_decodedRing.release();
    m_presentRing.release();
}

void ScreenSharePresenter::start(RingQueue<MediaFrame> *frameRing)
{
    if (m_started.load())
        return;
    m_input = frameRing;
    m_decoder = std::make_unique<H264Decoder>();
    m_decoder->Init();
    m_lastKey.clear();
    m_started = true;
    emit startedChanged();
    m_decodeThread = std::thread([this] { decodeLoop(); });
    QThread::start();
}

void ScreenSharePresenter::stop()
{
    if (!m_started.load())
        return;
    m_started = false;
    emit startedChanged();
    m_signal.notify();
    if (m_input)
        m_input->signal()->notify();
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    wait();
    m_endMark.joined();
    if (m_decoder)
        m_decoder->release();
    m_decoder.reset();
    m_decodedRing.clear();
    m_presentRing.clear();
    m_log.flushAll();
}

void ScreenSharePresenter::decodeLoop()
{
    for (;;) {
        // Both read before the flag: a stop in between still ends the wait.
        const std::uint64_t roomSeen = m_signal.generation();
        const std::uint64_t inputSeen = m_input ? m_input->signal()->generation() : 0;
        if (!m_started.load() || !m_input)
            break;
        if (!m_decodedRing.hasRoom()) {
            m_signal.waitFor(roomSeen, m_idleBound);
            continue;
        }
        if (m_input->isEmpty()) {
            m_input->signal()->waitFor(inputSeen, m_idleBound);
            continue;
        }
        std::unique_ptr<MediaFrame> unit(m_input->pop());
        if (!unit)
            continue;
        const bool key = unit->frameKind == 1 || unit->frameKind == 2;
        // A key frame that repeats, byte for byte, the unit decoded last (a still picture's key
        // frame sent again) decodes to the picture the decoder holds: it is not decoded again.
        const bool again = key && unit->size > 0 && m_lastKey.size() == unit->size
            && std::memcmp(m_lastKey.constData(), unit->data, size_t(unit->size)) == 0;
        if (again) {
            ++m_keyFramesAgain;
        } else {
            m_lastKey.clear();
            if (!m_decoder->decode(unit->data, unit->size, unit->time, unit->time2, key)) {
                m_log.write("h264Decoder fail", QStringLiteral("stream"),
                            QStringLiteral("%1 frameIndex: %2").arg(unit->frameKind).arg(unit->frameNumber));
                if (m_undecodable)
                    m_undecodable();
                continue;
            }
            if (key)
                m_lastKey = QByteArray(reinterpret_cast<const char *>(unit->data), unit->size);
        }
        const int w = m_decoder->width();
        const int h = m_decoder->height();
        auto picture = std::make_unique<RawVideoFrame>(w * h * 3 / 2);
        if (!picture->data)
            continue;
        m_decoder->copyFrame(picture->data);
        picture->pts = double(unit->time);
        picture->width = w;
        picture->height = h;
        if (unit->frameKind != 3)
            m_log.write("h264Decoder keyFrame", QStringLiteral("stream"),
                        QStringLiteral("%1 frameIndex: %2").arg(unit->frameKind).arg(unit->frameNumber));
        auto *decoded = new DecodedFrame{std::move(picture), std::move(unit)};
        if (!m_decodedRing.push(decoded))
            delete decoded;
    }
}

void ScreenSharePresenter::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    for (;;) {
        const std::uint64_t seen = m_signal.generation();
        if (!m_started.load())
            break;
        if (m_presentRing.hasRoom() && !m_decodedRing.isEmpty()) {
            if (DecodedFrame *frame = m_decodedRing.pop()) {
                if (m_presentRing.push(frame))
                    emit presented();
                else
                    delete frame;
            }
            continue;
        }
        m_signal.waitFor(seen, m_idleBound);
    }
}
