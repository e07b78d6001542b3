#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/SeatPosition.h"

#include <QString>

#include <array>

// Code 1, seat to central: the login. A frame that ends after the peer-file port still reads
// successfully (older seats); version, system type and key then stay 0.
class LoginCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 16;  // head, position, two empty texts, port
    static constexpr int FixedSize = 67;     // frame size with two empty texts

    LoginCommand();
    bool write() override;
    bool read() override;

    SeatPosition position;                   // (0, 0) asks for any free seat
    TextStream password;
    TextStream mac;
    quint16 peerFilePort = 0;
    quint16 version = 0;                     // the second of the four version numbers
    quint8 systemType = 0;
    std::array<uint8_t, WireConst::SeatFileKeySize> seatFileKey{}; // MD5 then SHA-256 of the seat chart
};

// The central's form of a received login: the same fields and where the seat connected from.
// Never written.
class LoginCmdEvent : public LoginCommand
{
public:
    QString peerAddress;
    quint16 peerPort = 0;
};

// Code 2, central to seat: the answer to a login.
class LoginResultCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 25;
    bool write() override;
    bool read() override;

    qint64 result = 0;          // the session identity (>= 1), or a negative refusal code
    SeatPosition position;      // the seat granted
    quint8 rowCount = 0;
    quint8 columnCount = 0;
    quint8 seatFileKnown = 0;   // 1 when the central holds the seat chart named by the login
    quint32 seatCount = 0;
};
