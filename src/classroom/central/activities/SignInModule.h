#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "classroom/central/activities/ActivityRunner.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <memory>

class BasicIntCommand;
class CentralSeat_VModel;
class GeneralListModelBase;
class LogSignInActivity;
class MemberPart;
class ResponseOfSignIn_VModel;
class SeatHostWorker;

// The roll call: every seat of the roster is expected, each signs in from its seat, the signed-in
// seats are listed in the order the link accepted them, and the teacher stops it. It takes no
// activity kind and runs beside any activity, on the link's own sign-in flag and number.
class SignInModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(int round READ round NOTIFY roundChanged)
    Q_PROPERTY(qlonglong beginTime READ beginTime NOTIFY beginTimeChanged)
    Q_PROPERTY(qlonglong endime READ endime NOTIFY endTimeChanged)
    Q_PROPERTY(QVariant signInResponse READ signInResponse CONSTANT)
public:
    SignInModule(SeatHostWorker *seatHost, MemberPart *roster, QObject *parent = nullptr);
    ~SignInModule() override;

    ActivityRunner &runner() { return m_runner; }

    bool started() const { return m_started; }
    int round() const { return m_round; }
    qlonglong beginTime() const { return m_beginTime; }
    qlonglong endime() const { return m_endime; }
    QVariant signInResponse() const;
    const QList<ResponseOfSignIn_VModel *> &responses() const { return m_responses; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    // The central tick: the notice (193) of an accepted sign-in. The command stays the caller's.
    // true when it listed the seat.
    bool onSeatSignedIn(CentralSeat_VModel *seat, BasicIntCommand *notice);
    // The session stops: the running sign-in stops and the count of sign-ins starts again.
    void reset();

    // In the class session: the notices above reach the module; the session's end stops the
    // sign-in and resets the count.
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) override;
    void sessionEnded() override
    {
        stop();
        reset();
    }

signals:
    void startedChanged();
    void roundChanged();
    void beginTimeChanged();
    void endTimeChanged();

private:
    void clearResponses();

    ActivityRunner m_runner;
    QList<ResponseOfSignIn_VModel *> m_responses;
    std::unique_ptr<GeneralListModelBase> m_model;
    bool m_started = false;
    int m_round = 0;
    qint64 m_beginTime = 0;
    qint64 m_endime = 0;
    std::unique_ptr<LogSignInActivity> m_activityRecord;
};
