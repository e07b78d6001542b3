#pragma once

#include "net/base/AcceptTurns.h"
#include "net/link/AdmissionPool.h"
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
    // The server's connections: a channel marks its requests and its serving there (null: not
    // pooled).
    AdmissionPool *pool = nullptr;
    LinkClock clock;
};

// The compensation server: one CompensationChannelWorker per accepted connection, bounded in all
// and per address. At a bound a newcomer takes the place of the connection idle longest (verified
// or not), never of one serving a request; with a preference (the central's linked seats) others
// only take places of others. Lives in the thread of FileCompensationHostWorker.
class CompensationHost : public QTcpServer
{
    Q_OBJECT
public:
    CompensationHost(FileStockManager *stocks, ICompensationTrigger *trigger, const TransVerify *verifier,
                     LinkClock clock, QObject *parent = nullptr);
    ~CompensationHost() override;

    // Once; a second call does nothing. false when listening failed.
    bool listenOn(const QString &address, quint16 port);
    quint16 listeningPort() const { return m_port; }
    int channelCount() const { return int(m_workers.size()); }
    // Before listening (tests use small bounds; 0 keeps the default).
    void setChannelLimits(int total, int perAddress);
    void setPreferred(AdmissionPool::Preferred preferred) { m_pool.setPreferred(std::move(preferred)); }
    // Closes the server and stops every channel; once.
    void closeHost();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // A channel's thread ended; the serial tells a late notice from a reused channel number.
    void onFinished(int number, quint64 serial);
    int takeChannelNumber();

    CompensationChannelSetup m_setup;
    ParseRawData m_parser;
    AdmissionPool m_pool;
    bool m_listened = false;
    bool m_closed = false;
    std::unique_ptr<AcceptTurns> m_acceptTurns;
    quint16 m_port = 0;
    int m_nextNumber = 1;
    quint64 m_nextSerial = 1;
    std::map<int, std::unique_ptr<CompensationChannelWorker>> m_workers;
};
