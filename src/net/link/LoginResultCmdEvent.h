#pragma once

#include "net/wire/LoginCommand.h"

// What the seat link hands its session service about a login: the central's answer (when the
// event came from one) with the attempt it belongs to and the login status it led to. Always
// code 2; status events made by the link itself carry an empty answer.
class LoginResultCmdEvent : public LoginResultCommand
{
public:
    LoginResultCmdEvent() { head.type = WireConst::LoginResult; }
    LoginResultCmdEvent(int attemptNumber, int loginStatus)
        : attempt(attemptNumber), status(loginStatus)
    {
        head.type = WireConst::LoginResult;
    }

    int attempt = 0;
    int status = 0;
};
