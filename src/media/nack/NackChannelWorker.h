#pragma once

#include "media/nack/INackChannelWorker.h"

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
    // Clears the flag, ends the loop and waits for the thread.
    void stop();
    int channelId() const { return m_id; }

protected:
    void run() override;

private:
    std::atomic<bool> m_running{false};
    qintptr m_descriptor = 0;
    int m_id = 0;
    NackSources *m_sources = nullptr;
};
