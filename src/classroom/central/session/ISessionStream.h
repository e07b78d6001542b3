#pragma once

#include <QString>

// A central module that streams during a class session (screen and camera share, live video):
// the session hands it the address of its network card when it starts, for the stream's sender
// to bind to, and stops it when it ends. The modules live in the streaming library, which the
// session does not depend on.
class ISessionStream
{
public:
    virtual void setMulticastIp(const QString &address) = 0;
    virtual void stop() = 0;

protected:
    ~ISessionStream() = default;
};
