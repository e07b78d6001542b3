#pragma once

#include <QString>
#include <QtGlobal>

class MonitorResponseCommand;
class MonitorStateCommand;

// The seat's sender of its own desktop while the teacher watches it: started by command 21 with
// state 0 (which also switches a running stream between the central and a group), launched by
// command 122 once the central knows the port of its retransmission server, asked for a key frame
// by command 104, stopped by a negative state, at logout and at exit. Its routes
// (MonitorSlaveRoutes) keep the remote-input gate open for the running stream's number only; the
// session's tests hand them a recording sender.
class IMonitorSlave
{
public:
    virtual bool started() const = 0;
    // After a login: the seat's address on the control link, which the stream's sender binds to.
    virtual void reset(const QString &localAddress) = 0;
    virtual void start(MonitorStateCommand *state) = 0;
    // `centralAddress`: the control link's peer, where a stream that is not shared goes.
    virtual void launch(MonitorResponseCommand *response, const QString &centralAddress) = 0;
    virtual void refreshKeyFrame(quint32 number) = 0;
    virtual void stop() = 0;

protected:
    ~IMonitorSlave() = default;
};
