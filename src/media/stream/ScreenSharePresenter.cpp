#include "media/stream/ScreenSharePresenter.h"

#include "media/decode/H264Decoder.h"

#include <QDebug>

#include <chrono>

ScreenSharePresenter::ScreenSharePresenter() : QThread(nullptr)
{
    m_decodedRing.allocate(DecodedCapacity);
    m_presentRing.allocate(PresentCapacity);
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
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    wait();
    m_endMark.joined();
    if (m_decoder)
        m_decoder->release();
    m_decoder.reset();
    m_decodedRing.clear();
    m_presentRing.clear();
}

void ScreenSharePresenter::decodeLoop()
{
    while (m_started.load()) {
        if (!m_input || !m_decodedRing.hasRoom() || m_input->isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        std::unique_ptr<MediaFrame> unit(m_input->pop());
        if (!unit)
            continue;
        const bool key = unit->frameKind == 1 || unit->frameKind == 2;
        if (!m_decoder->decode(unit->data, unit->size, unit->time, unit->time2, key)) {
            qDebug() << "h264Decoder fail" << unit->frameKind << "frameIndex: " << unit->frameNumber;
            continue;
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
            qDebug() << "h264Decoder keyFrame" << unit->frameKind << "frameIndex: " << unit->frameNumber;
        auto *decoded = new DecodedFrame{std::move(picture), std::move(unit)};
        if (!m_decodedRing.push(decoded))
            delete decoded;
    }
}

void ScreenSharePresenter::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    while (m_started.load()) {
        if (m_presentRing.hasRoom() && !m_decodedRing.isEmpty()) {
            if (DecodedFrame *frame = m_decodedRing.pop()) {
                if (m_presentRing.push(frame))
                    emit presented();
                else
                    delete frame;
            }
            continue;
        }
        msleep(1);
    }
}
