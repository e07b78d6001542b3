#pragma once

#include "classroom/seat/ISeatActivity.h"
#include <QObject>
#include <QTimer>

class IPowerControl;

// The teacher's remote power commands: a 3 s countdown shown on the seat's top page, then the
// machine is shut down or restarted through the power layer, unless the teacher cancels first.
class RcmdModule : public QObject, public ISeatActivity
{
    Q_OBJECT
    Q_PROPERTY(int remainSeconds READ remainSeconds NOTIFY remainSecondsChanged)
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
public:
    static constexpr int CountdownSeconds = 3;
    enum State { Idle = 0, ShutdownPending = 1, RestartPending = 2 };

    explicit RcmdModule(IPowerControl *power, QObject *parent = nullptr);

    int remainSeconds() const { return m_remainSeconds; }
    int state() const { return m_state; }
    bool isCounting() const { return m_timer.isActive(); }

    // 141 (shutdown true) or 142 (false): the countdown starts again from 3.
    void launch(bool shutdown);

    Q_INVOKABLE void stop();

    // In the seat's session (ISeatActivity): the teacher's 141, 142 and 143.
    void takeRoutes(SeatAgentService &session) override;

signals:
    void remainSecondsChanged();
    void stateChanged();

public slots:
    void onTimeout();

private:
    void setState(int state);

    IPowerControl *m_power;
    QTimer m_timer;
    int m_remainSeconds = 0;
    int m_state = Idle;
};
