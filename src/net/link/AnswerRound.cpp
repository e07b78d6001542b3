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

} // namespace

void AnswerRound::reset()
{
    runningKind = KindNone;
    runningNumber = 0;
    answering = false;
    lastRank = 0;
    voteOptionCount = 32;
    answeredSeats.clear();
}

void AnswerRound::begin(int kind)
{
    if (runningKind.load() != KindNone)
        return;
    runningNumber = runningNumber.load() + 1;
    lastRank = 0;
    runningKind = kind;
}

void AnswerRound::end()
{
    if (runningKind.load() == KindNone)
        return;
    runningKind = KindNone;
    answeredSeats.clear();
}

void AnswerRound::setVoteOptionCount(int count)
{
    voteOptionCount = qBound(0, count, 32);
}

quint32 AnswerRound::replyCodeOf(quint32 answerCode)
{
    return answerCode == ResponderAnswer ? ResponderReply
         : answerCode == VoteAnswer      ? VoteReply
                                         : TrueOrFalseReply;
}

int AnswerRound::kindOf(quint32 answerCode)
{
    return answerCode == ResponderAnswer ? KindResponder
         : answerCode == VoteAnswer      ? KindVote
                                         : KindTrueOrFalse;
}

AnswerRound::Verdict AnswerRound::judge(quint32 code, quint32 number, quint16 seat, qint32 value,
                                        const std::vector<quint8> &options) const
{
    Verdict v;
    bool matches = runningKind.load() == kindOf(code) && runningNumber.load() == static_cast<int>(number)
                && answering;
    if (matches && code == VoteAnswer)
        matches = validOptions(options, voteOptionCount);
    if (!matches) {
        v.reply = code == ResponderAnswer ? 0 : -2;
        return v;
    }
    if (answeredSeats.count(seat)) {
        v.reply = -1;
        return v;
    }
    v.accepted = true;
    // An empty vote and a true/false "no opinion" are taken without using a rank.
    v.ranked = code == VoteAnswer        ? !options.empty()
             : code == TrueOrFalseAnswer ? value >= 0
                                         : true;
    v.reply = v.ranked ? lastRank + 1 : 0;
    return v;
}

void AnswerRound::commit(quint16 seat, const Verdict &verdict)
{
    if (!verdict.accepted)
        return;
    answeredSeats.insert(seat);
    if (verdict.ranked)
        lastRank = verdict.reply;
}
