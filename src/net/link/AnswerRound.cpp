#include "net/link/AnswerRound.h"

#include "net/wire/WireConst.h"

#include <QtGlobal>

#include <array>

using namespace WireConst;

namespace {

// The options of a vote answer must be distinct indexes of the running question: a repeated or
// out-of-range index would be counted twice or land outside the choice bits.
bool validOptions(const std::vector<quint8> &options, int optionCount)
{
    std::array<bool, 256> seen{};
    for (quint8 o : options) {
        if (o >= optionCount || seen[o])
            return false;
        seen[o] = true;
    }
    return true;
}

// The answer codes the round ranks, each with the activity kind it answers, the code of its reply
// and the reply to an answer that no round of that kind takes.
struct AnswerCode
{
    quint32 code;
    int kind;
    quint32 reply;
    qint32 refused;
};

constexpr AnswerCode AnswerCodes[] = {
    {ResponderAnswer, KindResponder, ResponderReply, 0},
    {VoteAnswer, KindVote, VoteReply, -2},
    {TrueOrFalseAnswer, KindTrueOrFalse, TrueOrFalseReply, -2},
};

const AnswerCode *findAnswerCode(quint32 code)
{
    for (const AnswerCode &known : AnswerCodes) {
        if (known.code == code)
            return &known;
    }
    return nullptr;
}

} // namespace

void AnswerRound::reset()
{
    m_runningKind = KindNone;
    m_runningNumber = 0;
    m_answering = false;
    m_lastRank = 0;
    m_voteOptionCount = 32;
    m_answeredSeats.clear();
}

void AnswerRound::begin(int kind)
{
    if (m_runningKind.load() != KindNone)
        return;
    m_runningNumber = m_runningNumber.load() + 1;
    m_lastRank = 0;
    m_runningKind = kind;
}

void AnswerRound::end()
{
    if (m_runningKind.load() == KindNone)
        return;
    m_runningKind = KindNone;
    m_answeredSeats.clear();
}

void AnswerRound::setVoteOptionCount(int count)
{
    m_voteOptionCount = qBound(0, count, 32);
}

quint32 AnswerRound::replyCodeOf(quint32 answerCode)
{
    const AnswerCode *known = findAnswerCode(answerCode);
    return known ? known->reply : 0;
}

int AnswerRound::kindOf(quint32 answerCode)
{
    const AnswerCode *known = findAnswerCode(answerCode);
    return known ? known->kind : NoKind;
}

AnswerRound::Verdict AnswerRound::judge(quint32 code, quint32 number, quint16 seat, qint32 value,
                                        const std::vector<quint8> &options) const
{
    Verdict v;
    const AnswerCode *known = findAnswerCode(code);
    if (!known) {
        v.reply = UnknownCodeReply;
        return v;
    }
    bool matches = m_runningKind.load() == known->kind && m_runningNumber.load() == static_cast<int>(number)
                && m_answering;
    if (matches && code == VoteAnswer)
        matches = validOptions(options, m_voteOptionCount);
    if (!matches) {
        v.reply = known->refused;
        return v;
    }
    if (m_answeredSeats.count(seat)) {
        v.reply = -1;
        return v;
    }
    v.accepted = true;
    // An empty vote and a true/false "no opinion" are taken without using a rank.
    v.ranked = code == VoteAnswer        ? !options.empty()
             : code == TrueOrFalseAnswer ? value >= 0
                                         : true;
    v.reply = v.ranked ? m_lastRank + 1 : 0;
    return v;
}

void AnswerRound::commit(quint16 seat, const Verdict &verdict)
{
    if (!verdict.accepted)
        return;
    m_answeredSeats.insert(seat);
    if (verdict.ranked)
        m_lastRank = verdict.reply;
}
