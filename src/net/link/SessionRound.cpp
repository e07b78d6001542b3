#include "net/link/SessionRound.h"

void SessionRound::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.reset();
    m_signedSeats.clear();
    m_signInOpen = false;
    m_signInRound = 0;
    m_signInCount = 0;
}

void SessionRound::begin(int kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.begin(kind);
}

void SessionRound::end()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.end();
}

void SessionRound::setAnswering(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.setAnswering(on);
}

void SessionRound::setVoteOptionCount(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.setVoteOptionCount(count);
}

AnswerRound::Verdict SessionRound::answer(quint32 code, quint32 number, quint16 seat, qint32 value,
                                          const std::vector<quint8> &options,
                                          const std::function<bool(const AnswerRound::Verdict &)> &settle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const AnswerRound::Verdict verdict = m_answers.judge(code, number, seat, value, options);
    if (settle(verdict) && verdict.accepted)
        m_answers.commit(seat, verdict);
    return verdict;
}

void SessionRound::beginSignIn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_signInOpen)
        return;
    ++m_signInRound;
    m_signInOpen = true;
    m_signInCount = 0;
}

bool SessionRound::endSignIn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_signInOpen)
        return false;
    m_signInOpen = false;
    m_signedSeats.clear();
    return true;
}

int SessionRound::signInNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signInRound;
}

bool SessionRound::isSignInOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signInOpen;
}

qint32 SessionRound::signIn(quint32 number, quint16 seat, const std::function<bool(qint32 value)> &settle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qint32 value = 0;
    if (m_signInOpen && m_signInRound >= 1 && static_cast<quint32>(m_signInRound) == number) {
        if (m_signedSeats.count(seat)) {
            value = -1;
        } else {
            m_signedSeats.insert(seat);
            value = ++m_signInCount;
        }
    }
    if (!settle(value) && value > 0) {
        m_signedSeats.erase(seat);
        --m_signInCount;
    }
    return value;
}
