#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class QFile;
class QObject;

// The multicast issue as the distribution driver drives it: files added while stopped, set up
// with the sending address, group and port, begun, and moved on pass by pass after each ask.
// The object signaller() returns emits progress(uint identity, long packetCount) (-1: the file
// cannot be read) and finished() at the end of every pass; the driver connects both queued.
class IDistributeIssuer
{
public:
    // One file of the latest pass: what was issued of it and whether it failed.
    struct PassFile
    {
        quint32 identity = 0;
        quint32 first = 0;
        quint32 last = 0;  // 0: nothing of it was issued in the pass
        bool failed = false;
    };

    virtual ~IDistributeIssuer() = default;

    virtual bool addFile(QFile *file, quint32 identity) = 0;
    virtual bool setup(const QString &localAddress, const QString &group, quint16 port) = 0;
    virtual void begin() = 0;
    // false while a pass still runs.
    virtual bool proceed() = 0;
    // Stops a running pass, waits for it and drops every file.
    virtual void end() = 0;
    // The files of the pass range, in range order; empty when the pass issued nothing. Read only
    // between passes.
    virtual std::vector<PassFile> passFiles() const = 0;
    virtual QObject *signaller() = 0;
    // Between passes: what the seats' answers to the latest ask tell of its pass (how many seats
    // heard it, and the share of its pieces the seat that lost most lost), so that the next
    // passes keep to the pace the seats keep up with.
    virtual void passReported(int seats, double worstLoss) = 0;
};
