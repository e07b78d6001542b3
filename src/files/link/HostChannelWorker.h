#pragma once

#include "files/link/HostChannel.h"
#include "net/base/ThreadEndMark.h"

#include <QThread>

#include <atomic>

// The thread of one file-link connection: owns the socket and the channel, checks the link
// every 100 ms and ends when the check fails, the peer leaves or the host stops it.
class HostChannelWorker : public QThread
{
    Q_OBJECT
public:
    HostChannelWorker(qintptr socketDescriptor, int channelId, HostChannelSetup setup, QObject *parent = nullptr);
    ~HostChannelWorker() override;

    int channelId() const { return m_channelId; }
    // The flag the host's pool sets when it pushes this connection out for a newcomer.
    std::atomic<bool> *evictFlag() { return &m_evicted; }
    void begin();
    // Clears the running flag and quits the loop without waiting: the host tells every
    // connection first and then waits for them all.
    void requestStop();
    // requestStop, then waits (bounded) for the thread.
    void stop();

protected:
    void run() override;

private:
    const qintptr m_descriptor;
    const int m_channelId;
    const HostChannelSetup m_setup;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_evicted{false};
    ThreadEndMark m_endMark;
};
