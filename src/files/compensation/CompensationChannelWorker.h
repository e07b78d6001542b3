#pragma once

#include "files/compensation/CompensationHost.h"

#include <QThread>

#include <atomic>

// The thread of one compensation connection: owns the socket and its channel, checks the link
// every 100 ms and ends when the check fails, the peer leaves or the server stops it.
class CompensationChannelWorker : public QThread
{
    Q_OBJECT
public:
    CompensationChannelWorker(qintptr socketDescriptor, int channelNumber, CompensationChannelSetup setup,
                              QObject *parent = nullptr);
    ~CompensationChannelWorker() override;

    int channelNumber() const { return m_number; }
    void begin();
    // Clears the running flag, quits the loop and waits (bounded) for the thread.
    void stop();

protected:
    void run() override;

private:
    const qintptr m_descriptor;
    const int m_number;
    const CompensationChannelSetup m_setup;
    std::atomic<bool> m_running{false};
};
