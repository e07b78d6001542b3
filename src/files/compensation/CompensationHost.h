#pragma once

#include "net/LinkClock.h"
#include "net/ParseRawData.h"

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
    // Connections beyond this many are closed at once: every one holds two threads.
    static constexpr int MaxChannels = 256;

    CompensationHost(FileStockManager *stocks, ICompensationTrigger *trigger, const TransVerify *verifier,
                     LinkClock clock, QObject *parent = nullptr);
    ~CompensationHost() override;

    // Once; a second call does nothing. false when listening failed.
    bool listenOn(const QString &address, quint16 port);
    quint16 listeningPort() const { return m_port; }
    int channelCount() const { return int(m_workers.size()); }
    // Closes the server and stops every channel; once.
    void closeHost();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private slots:
    void onFinished();

private:
    int takeChannelNumber();

    CompensationChannelSetup m_setup;
    ParseRawData m_parser;
    bool m_listened = false;
    bool m_closed = false;
    quint16 m_port = 0;
    int m_nextNumber = 1;
    int m_refused = 0;
    std::map<int, std::unique_ptr<CompensationChannelWorker>> m_workers;
};
