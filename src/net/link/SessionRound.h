#pragma once

#include "net/link/AnswerRound.h"
#include "net/link/CameraReportContext.h"

#include <QtGlobal>

#include <functional>
#include <mutex>
#include <set>
#include <vector>

// What the activity modules of a running class session share through the link, behind one lock:
// the running activity's kind and number and the ranks of its answers (AnswerRound), and the
// sign-in round with the seats signed into it. Beside it, the queue of seats waiting to report
// their cameras (CameraReportContext, locked on its own). The GUI thread sets the activities up;
// the channel threads rank answers, sign seats in and queue camera reports. A test drives it
// without either.
class SessionRound
{
public:
    // A new class session: no activity, numbers from 1 again, no sign-in round.
    void reset();

    // The running activity, set up from the GUI thread.
    void begin(int kind);
    void end();
    void setAnswering(bool on);
    void setVoteOptionCount(int count);
    // Any thread, without the lock.
    int kind() const { return m_answers.kind(); }
    int number() const { return m_answers.number(); }

    // Ranks one answer (code 84, 94 or 114) of a seat. `settle` is called under the lock with the
    // verdict, to make and keep the reply before another answer is ranked; when it returns false
    // (the reply cannot be sent) the answer is not taken, so the seat may send it again. Otherwise
    // an accepted answer is taken: the seat has answered, and its rank is used.
    AnswerRound::Verdict answer(quint32 code, quint32 number, quint16 seat, qint32 value,
                                const std::vector<quint8> &options,
                                const std::function<bool(const AnswerRound::Verdict &)> &settle);

    // The sign-in round, set up from the GUI thread. endSignIn is false when none was open.
    void beginSignIn();
    bool endSignIn();
    int signInNumber() const;
    bool isSignInOpen() const;
    // Signs a seat into the open round of that number: its rank (from 1), -1 when it signed in
    // already, 0 when no round of that number is open. `settle` is called under the lock with
    // that value; when it returns false a new sign-in is undone.
    qint32 signIn(quint32 number, quint16 seat, const std::function<bool(qint32 value)> &settle);

    // The seats that report their cameras now and those waiting to.
    CameraReportContext &cameras() { return m_cameras; }

private:
    // Guards m_answers (all but its kind and number, which are atomic) and the sign-in fields.
    mutable std::mutex m_mutex;
    AnswerRound m_answers;
    bool m_signInOpen = false;
    int m_signInRound = 0;
    int m_signInCount = 0;
    std::set<quint16> m_signedSeats;
    CameraReportContext m_cameras;
};
