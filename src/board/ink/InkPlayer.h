#pragma once

#include "board/ink/PlayTimer.h"

#include <QList>
#include <QObject>

#include <memory>

class IInkPainter;
class InkItem;

// Replays how the ink of a page was drawn: every layer is undone to empty, then redone one
// record per layer per step on a timer, so that all layers grow together. Pause, resume, seek,
// speed and stop; stop puts every layer back as it was. All steps are silent (no list-model
// signals); the painter repaints after each.
class InkPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(int playNumber READ playNumber NOTIFY playNumberChanged)
    Q_PROPERTY(int playCount READ playCount NOTIFY playCountChanged)
    Q_PROPERTY(int playInterval READ playInterval NOTIFY playIntervalChanged)

public:
    static constexpr int kDefaultInterval = 50;

    explicit InkPlayer(QObject *parent = nullptr);
    ~InkPlayer() override;

    // The layers are the ink manager's list; both are borrowed.
    void setPainter(IInkPainter *painter, QList<InkItem *> *layers);
    // Replaces the step timer (a test's hand-fired one); set before the first play.
    void setTimer(std::unique_ptr<PlayTimer> timer);

    bool playing() const { return m_playing; }
    bool paused() const { return m_paused; }
    int playNumber() const { return m_playNumber; }
    int playCount() const { return m_playCount; }
    int playInterval() const { return m_playInterval; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(int number);
    Q_INVOKABLE void speed(int interval);

public slots:
    void onPlayTimeout();

signals:
    void playingChanged();
    void pausedChanged();
    void playNumberChanged();
    void playCountChanged();
    void playIntervalChanged();

private:
    int layerCount() const;
    InkItem *layerAt(int i) const;
    // Redoes one record in every layer that has one left at the current step.
    void stepForward();
    void repaint();
    void setPlayNumber(int number);

    IInkPainter *m_painter = nullptr;
    QList<InkItem *> *m_layers = nullptr;
    // Each layer's undo count when the replay started, in layer order.
    QList<int> m_counts;
    std::unique_ptr<PlayTimer> m_timer;
    bool m_playing = false;
    bool m_paused = false;
    int m_playNumber = 0;
    int m_playCount = 0;
    int m_playInterval = kDefaultInterval;
};
