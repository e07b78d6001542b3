#pragma once

#include "media/nack/INackChannelWorker.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WakeableEventLoop.h"

#include <QThread>

#include <atomic>

struct NackSources;

// The thread of one accepted retransmission connection: owns the socket and its NackChannel and
// runs the channel's keep-alive check after every event of the connection and at the check's next
// deadline; with nothing to do the thread sleeps.
class NackChannelWorker : public QThread, public INackChannelWorker
{
    Q_OBJECT
public:
    NackChannelWorker(qintptr socketDescriptor, int channelId, NackSources *sources);
    ~NackChannelWorker() override;

    // Sets the running flag and starts the thread.
    void begin();
    // Clears the flag and ends the loop without waiting.
    void requestStop();
    // The loop runs the channel's check now (the pool pushed the connection out).
    void wake() { m_loop.wake(); }
    // requestStop, then waits (bounded) for the thread.
    void stop();
    // The flag the server's pool sets when it pushes this connection out for a newcomer.
    std::atomic<bool> *evictFlag() { return &m_evicted; }
    int channelId() const { return m_id; }

protected:
    void run() override;

private:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_evicted{false};
    ThreadEndMark m_endMark; // the end of run(), seen by stop() before the owner frees the worker
    WakeableEventLoop m_loop;
    qintptr m_descriptor = 0;
    int m_id = 0;
    NackSources *m_sources = nullptr;
    qint64 m_acceptedAt = 0; // the sources' clock when the server took the connection
};
