#include "board/ink/InkPlayer.h"

#include "board/ink/IInkPainter.h"
#include "board/ink/InkItem.h"

#include <algorithm>

InkPlayer::InkPlayer(QObject *parent)
    : QObject(parent)
{
    setTimer(std::make_unique<QtPlayTimer>());
}

InkPlayer::~InkPlayer() = default;

void InkPlayer::setPainter(IInkPainter *painter, QList<InkItem *> *layers)
{
    m_painter = painter;
    m_layers = layers;
}

void InkPlayer::setTimer(std::unique_ptr<PlayTimer> timer)
{
    if (!timer)
        return;
    m_timer = std::move(timer);
    m_timer->setInterval(m_playInterval);
    m_timer->setTimeout([this] { onPlayTimeout(); });
}

int InkPlayer::layerCount() const
{
    // The counts were taken at the start; a layer that went away since has nothing to redo.
    return m_layers ? std::min(m_layers->size(), m_counts.size()) : 0;
}

InkItem *InkPlayer::layerAt(int i) const
{
    return m_layers->at(i);
}

void InkPlayer::repaint()
{
    if (m_painter)
        m_painter->update();
}

void InkPlayer::setPlayNumber(int number)
{
    if (m_playNumber == number)
        return;
    m_playNumber = number;
    emit playNumberChanged();
}

void InkPlayer::play()
{
    if (m_playing) {
        if (m_paused) {
            m_paused = false;
            emit pausedChanged();
            m_timer->start();
        }
        return;
    }
    setPlayNumber(0);
    m_counts.clear();
    int largest = 0;
    if (m_layers) {
        for (InkItem *layer : qAsConst(*m_layers)) {
            const int count = layer ? layer->undoCount() : 0;
            m_counts.append(count);
            for (int i = 0; i < count; ++i)
                layer->undo(true);
            largest = std::max(largest, count);
        }
    }
    if (m_playCount != largest) {
        m_playCount = largest;
        emit playCountChanged();
    }
    if (m_playCount == 0)
        return;
    m_playing = true;
    emit playingChanged();
    m_timer->start();
    onPlayTimeout();
}

void InkPlayer::stepForward()
{
    for (int i = 0; i < layerCount(); ++i) {
        if (m_playNumber < m_counts.at(i) && layerAt(i))
            layerAt(i)->redo(true);
    }
}

void InkPlayer::onPlayTimeout()
{
    if (!m_playing)
        return;
    if (m_playNumber < m_playCount) {
        stepForward();
        setPlayNumber(m_playNumber + 1);
        repaint();
    }
    if (m_playNumber == m_playCount)
        stop();
}

void InkPlayer::pause()
{
    if (!m_playing || m_paused)
        return;
    m_paused = true;
    emit pausedChanged();
    m_timer->stop();
}

void InkPlayer::stop()
{
    if (!m_playing)
        return;
    m_playing = false;
    emit playingChanged();
    m_timer->stop();
    if (m_paused) {
        m_paused = false;
        emit pausedChanged();
    }
    if (m_playNumber < m_playCount) {
        while (m_playNumber < m_playCount) {
            for (int i = 0; i < layerCount(); ++i) {
                InkItem *layer = layerAt(i);
                if (layer && layer->undoCount() < m_counts.at(i))
                    layer->redo(true);
            }
            ++m_playNumber;
        }
        repaint();
    }
    m_counts.clear();
}

void InkPlayer::seek(int number)
{
    if (!m_playing || number > m_playCount || number < 0 || number == m_playNumber)
        return;
    int at = m_playNumber;
    while (at > number) {
        for (int i = 0; i < layerCount(); ++i) {
            if (at - 1 < m_counts.at(i) && layerAt(i))
                layerAt(i)->undo(true);
        }
        --at;
    }
    while (at < number) {
        for (int i = 0; i < layerCount(); ++i) {
            if (at < m_counts.at(i) && layerAt(i))
                layerAt(i)->redo(true);
        }
        ++at;
    }
    m_playNumber = at;
    emit playNumberChanged();
    repaint();
}

void InkPlayer::speed(int interval)
{
    if (interval == m_playInterval)
        return;
    m_playInterval = interval;
    emit playIntervalChanged();
    m_timer->setInterval(interval);
}
