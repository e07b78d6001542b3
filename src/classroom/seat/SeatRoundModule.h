#pragma once

#include "net/link/LinkClock.h"

#include <QObject>

#include <memory>

class BasicCommand;
class LogGlobal;
class LogItem;
class SeatLinkWorker;

// What every seat answering module shares: whether a round is open, its round number and the
// activity number the central opened it with, the seat's own history entry of the round, and the
// road of an answer back to the central.
class SeatRoundModule : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(int round READ round NOTIFY roundChanged)
public:
    explicit SeatRoundModule(SeatLinkWorker *linkWorker, QObject *parent = nullptr);
    ~SeatRoundModule() override;

    bool started() const { return m_started; }
    int round() const { return m_round; }
    quint32 activityNumber() const { return m_activity; }

    // The session writer (the process's own unless a test hands in another) and the monotonic
    // clock the countdowns measure with.
    void setLogGlobal(LogGlobal *log) { m_log = log; }
    void setClock(LinkClock clock) { m_clock = std::move(clock); }

signals:
    void startedChanged();
    void roundChanged();

protected:
    LogGlobal &log();
    qint64 now() const;
    void setStarted(bool started);
    void setRound(int round);
    // Opens the round: started, its round and activity number.
    void open(quint32 activity, int round);
    // Sends an answer carrying the round's activity number. False when the outbox refused it (the
    // command is then deleted).
    bool send(std::unique_ptr<BasicCommand> command);

    quint32 m_activity = 0;
    std::unique_ptr<LogItem> m_item;

private:
    SeatLinkWorker *m_linkWorker;
    LogGlobal *m_log = nullptr;
    LinkClock m_clock;
    bool m_started = false;
    int m_round = 0;
};
