#pragma once

#include "net/link/LinkClock.h"
#include "net/framing/ParseRawData.h"

#include <QTcpServer>

#include <map>
#include <memory>

class CompensationChannelWorker;
class FileStockManager;
class ICompensationTrigger;
class TransVerify;

// What every channel of one compensation server shares. Borrowed: the server outlives them.
struct CompensationChannelSetup
{
    FileStockManager *stocks = nullptr;
    ICompensationTrigger *trigger = nullptr;
    const ParseRawData *parser = nullptr;
    const TransVerify *verifier = nullptr;
    LinkClock clock;
};

// The compensation server: one CompensationChannelWorker per accepted connection. Lives in the
// thread of FileCompensationHostWorker.
class CompensationHost : public QTcpServer
{
    Q_OBJECT
public:
    // Connections held at once: every one holds two threads. A newcomer beyond it pushes out the
    // oldest connection that has not verified yet; only when every one has verified is it closed.
    static constexpr int MaxChannels = 256;

    CompensationHost(FileStockManager *stocks, ICompensationTrigger *trigger, const TransVerify *verifier,
                     LinkClock clock, QObject *parent = nullptr);
    ~CompensationHost() override;

    // Once; a second call does nothing. false when listening failed.
    bool listenOn(const QString &address, quint16 port);
    quint16 listeningPort() const { return m_port; }
    int channelCount() const { return int(m_workers.size()); }
    // Before listening (tests use a small cap).
    void setChannelLimit(int limit) { m_channelLimit = limit > 0 ? limit : MaxChannels; }
    // Closes the server and stops every channel; once.
    void closeHost();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // A channel's thread ended; the serial tells a late notice from a reused channel number.
    void onFinished(int number, quint64 serial);
    int takeChannelNumber();
    // Stops the oldest channel that has not verified; false when every one has.
    bool evictOldestUnverified();

    CompensationChannelSetup m_setup;
    ParseRawData m_parser;
    bool m_listened = false;
    bool m_closed = false;
    quint16 m_port = 0;
    int m_nextNumber = 1;
    int m_channelLimit = MaxChannels;
    quint64 m_nextSerial = 1;
    int m_refused = 0;
    int m_evicted = 0;
    std::map<int, std::unique_ptr<CompensationChannelWorker>> m_workers;
};
