#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/SeatPosition.h"

#include <vector>

// Activities, names and seat reports (codes 42, 81, 91, 92, 94, 98, 111, 113, 181, 191).

// Codes 81, 91 and 111, central to seat: a responder, vote or true/false round opened.
class AnswerGeneralCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 20;
    bool write() override;
    bool read() override;

    quint32 recordNumber = 0;  // history number of the activity record
    quint32 pictureId = 0;     // distributed file holding the question's picture, 0 = none
    quint32 round = 0;
};

// Code 92, central to seat: the vote question.
class VoteContentCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 24;  // empty topic, no options
    ~VoteContentCommand() override;
    bool write() override;
    bool read() override;
    void clearOptions();

    TextStream topic;
    quint32 minCount = 0;
    quint32 maxCount = 0;
    std::vector<TextStream> options;
    quint32 answerSeconds = 0;
};

// Codes 94 (seat to central: the chosen options) and 98 (central to seat: the right options).
class VoteAnswerCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 10;
    bool write() override;
    bool read() override;

    std::vector<quint8> options;  // option indexes
};

// Code 113, central to seat: a true/false round begins.
class TrueOfFalseBeginCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 20;
    bool write() override;
    bool read() override;

    quint32 answerSeconds = 0;  // 0 = no countdown
    qint64 hostClock = 0;
};

// Code 191, central to seat: a sign-in starts.
class SignInCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 16;
    bool write() override;
    bool read() override;

    quint32 recordNumber = 0;
    quint32 round = 0;
};

// Code 181, central to seat: a seat's name, the teacher's (position 0, 0) or the team's
// (255, 255), with the seat-chart revision. flag rides in the revision's sign: set, the
// revision is written negated and the seat rebuilds its copy of the seat chart.
class CoopNameCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 16;
    bool write() override;
    bool read() override;

    SeatPosition position;
    TextStream name;
    qint32 revision = 0;
    bool flag = false;
};

// Code 42, seat to central: AC line status and battery percent.
class PowerReportCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 16;
    bool write() override;
    bool read() override;

    quint32 acLine = 0;
    quint32 battery = 0;
};
