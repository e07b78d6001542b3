#pragma once

#include "files/compensation/CompensationConst.h"
#include "files/compensation/CompensationHost.h"
#include "net/base/ThreadEndMark.h"

#include <QThread>

#include <atomic>

// The thread of one compensation connection: owns the socket and its channel, checks the link
// every 100 ms and ends when the check fails, the peer leaves or the server stops it.
class CompensationChannelWorker : public QThread
{
    Q_OBJECT
public:
    // `serial` counts the host's accepted connections: the smaller, the older. `acceptedAt` is
    // the setup clock's time of the accept.
    CompensationChannelWorker(qintptr socketDescriptor, int channelNumber, quint64 serial, qint64 acceptedAt,
                              CompensationChannelSetup setup, QObject *parent = nullptr);
    ~CompensationChannelWorker() override;

    int channelNumber() const { return m_number; }
    quint64 serial() const { return m_serial; }
    // The flag the host's pool sets when it pushes this connection out for a newcomer.
    std::atomic<bool> *evictFlag() { return &m_evicted; }
    void begin();
    // Clears the running flag and quits the loop without waiting.
    void requestStop();
    // requestStop, then waits (bounded) for the thread.
    void stop();

protected:
    void run() override;

private:
    const qintptr m_descriptor;
    const int m_number;
    const quint64 m_serial;
    const qint64 m_acceptedAt;
    const CompensationChannelSetup m_setup;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_evicted{false};
    ThreadEndMark m_endMark;
};
