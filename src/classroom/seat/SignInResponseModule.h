#pragma once

#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/SeatRoundModule.h"

#include <QTimer>

#include <memory>

class LogSignIn;

// The seat's side of a sign-in: the sign-in view, the student's sign-in (192), the seat's rank
// and its own sign-in record; the view closes 3 s after the rank arrives.
class SignInResponseModule : public SeatRoundModule, public ISeatActivity
{
    Q_OBJECT
    Q_PROPERTY(bool display READ display NOTIFY displayChanged)
    Q_PROPERTY(bool checked READ checked NOTIFY checkedChanged)
    Q_PROPERTY(int rank READ rank NOTIFY rankChanged)
    Q_PROPERTY(int countDown READ countDown NOTIFY countDownChanged)
public:
    static constexpr int CloseAfterSeconds = 3;

    explicit SignInResponseModule(SeatLinkWorker *linkWorker, QObject *parent = nullptr);
    ~SignInResponseModule() override;

    bool display() const { return m_display; }
    bool checked() const { return m_checked; }
    int rank() const { return m_rank; }
    int countDown() const { return m_countDown; }
    bool isCounting() const { return m_timer.isActive(); }
    LogSignIn *signInRecord() const { return m_record.get(); }

    void Start(quint32 number, quint32 recordNumber, quint32 round);
    void onSignedIn(int rank);
    void Stop();

    // In the seat's session (ISeatActivity): the codes of its round (191, 193, 194) and the
    // login's end.
    void takeRoutes(SeatAgentService &session) override;
    void tearDown() override { Stop(); }

    Q_INVOKABLE void signIn();

signals:
    void displayChanged();
    void checkedChanged();
    void rankChanged();
    void countDownChanged();

public slots:
    void onTimeout();

private:
    void setDisplay(bool display);
    void setChecked(bool checked);

    bool m_display = false;
    bool m_checked = false;
    int m_rank = 0;
    int m_countDown = CloseAfterSeconds;
    QTimer m_timer;
    std::unique_ptr<LogSignIn> m_record;
};
