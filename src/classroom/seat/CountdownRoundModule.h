#pragma once

#include "classroom/seat/PictureRoundModule.h"

#include <QTimer>

class BaseDBModel;

// A seat answering module with an answer time (vote and true/false): the question is shown
// (state 0), answered while the countdown runs (1), answered or collected (2), ended (3). The
// time left counts on the seat's monotonic clock from the start code; after a re-login the
// central's clock in code 4 says how much of the time had passed before.
class CountdownRoundModule : public PictureRoundModule
{
    Q_OBJECT
    // 1 when the question has an answer time, 0 when it has none.
    Q_PROPERTY(int limitSeconds READ limitFlag NOTIFY limitSecondsChanged)
    Q_PROPERTY(int timeOfRemain READ timeOfRemain NOTIFY timeOfRemainChanged)
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(int rank READ rank NOTIFY rankChanged)
public:
    static constexpr int TickMs = 200;
    enum State { Shown = 0, Answering = 1, Answered = 2, Ended = 3 };

    CountdownRoundModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, QObject *parent = nullptr);
    ~CountdownRoundModule() override;

    int limitFlag() const { return m_limitSeconds > 0 ? 1 : 0; }
    int limitSecondsValue() const { return m_limitSeconds; }
    int timeOfRemain() const { return m_timeOfRemain; }
    int state() const { return m_state; }
    int rank() const { return m_rank; }
    bool isCounting() const { return m_timer.isActive(); }

    // Code 4 after a login: the host clock H sets the time left to limit - (H - start) seconds.
    void onHostClock(qint64 hostClock);
    // Runs the countdown step now, as the 200 ms timer does.
    void tick();

signals:
    void limitSecondsChanged();
    void timeOfRemainChanged();
    void stateChanged();
    void rankChanged();

protected:
    // The round's stored record (LogVote or LogTrueOrFalse); null outside a round.
    virtual BaseDBModel *record() const = 0;
    // Sends the answer as it stands; false when it was not sent.
    virtual bool submitAnswer() = 0;

    void setState(int state);
    void setTimeOfRemain(int seconds);
    void setLimitSeconds(int seconds);
    void setRank(int rank);
    void resetClocks();
    void setRecord(const char *column, const QVariant &value);
    int recordInt(const char *column) const;

    void beginAnswering(qint64 hostClock);
    void updateRemain();
    // The student's submit: answered, unless the answer could not be sent.
    void submitByStudent();
    void collect(bool loginConfirmed);
    void endAnswering();
    void takeRank(int value);
    void stopCountdown();

private:
    QTimer m_timer;
    int m_limitSeconds = 0;
    int m_timeOfRemain = 0;
    int m_state = Shown;
    int m_rank = 0;
    qint64 m_answerStart = 0;
    qint64 m_hostStartClock = 0;
    qint64 m_seatStartClock = 0;
};
