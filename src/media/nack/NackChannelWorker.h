#pragma once

#include "media/nack/INackChannelWorker.h"
#include "net/base/ThreadEndMark.h"

#include <QThread>

#include <atomic>

struct NackSources;

// The thread of one accepted retransmission connection: owns the socket and its NackChannel and
// runs the channel's keep-alive check every 100 ms.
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
    qintptr m_descriptor = 0;
    int m_id = 0;
    NackSources *m_sources = nullptr;
};
