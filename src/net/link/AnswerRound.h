#pragma once

#include <QtGlobal>

#include <atomic>
#include <set>
#include <vector>

// The answers of the running activity (responder, vote or true/false): which activity runs and
// under which number, whether answers are taken, and the rank each accepted answer gets. Not
// locked: the owner guards every call with its session lock. The kind and number may be read
// from any thread.
class AnswerRound
{
public:
    // What the receive step replies to one answer.
    struct Verdict
    {
        qint32 reply = 0;       // the rank (from 1), 0 accepted without a rank, -1 answered already,
                                // or the kind's refusal (0 for the responder, -2 otherwise)
        bool accepted = false;  // the seat's first valid answer to the running activity
        bool ranked = false;    // accepted and given the next rank
    };

    // A new class session: no activity, numbers from 1 again.
    void reset();
    // Starts an activity of the kind when none runs (the number goes up by one).
    void begin(int kind);
    // Ends the running activity; the seats may answer the next one.
    void end();
    void setAnswering(bool on) { m_answering = on; }
    // The options of the running vote's question (indexes below this count are valid).
    void setVoteOptionCount(int count);

    int kind() const { return m_runningKind.load(); }
    int number() const { return m_runningNumber.load(); }

    // Judges one answer of the given code (84, 94 or 114) without recording it. value: the
    // true/false answer (negative: no opinion); options: the chosen vote options. Any other code
    // is no answer: refused with UnknownCodeReply, whatever runs.
    Verdict judge(quint32 code, quint32 number, quint16 seat, qint32 value,
                  const std::vector<quint8> &options) const;
    // Records an accepted verdict: the seat has answered and, when ranked, its rank is used.
    void commit(quint16 seat, const Verdict &verdict);

    // The reply code to an answer code (0 for a code that is no answer), and the activity kind it
    // answers (NoKind for a code that is no answer, which never matches the running kind).
    static quint32 replyCodeOf(quint32 answerCode);
    static int kindOf(quint32 answerCode);
    static constexpr int NoKind = -1;
    static constexpr qint32 UnknownCodeReply = -2;

private:
    std::atomic<int> m_runningKind{0};
    std::atomic<int> m_runningNumber{0};
    bool m_answering = false;
    int m_lastRank = 0;
    int m_voteOptionCount = 32;
    std::set<quint16> m_answeredSeats;
};
