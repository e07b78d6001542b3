#pragma once

#include "files/compensation/ICompensationTrigger.h"
#include "net/link/AdmissionPool.h"
#include "net/link/LinkClock.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WakeableEventLoop.h"
#include "net/wire/TransVerify.h"

#include <QString>
#include <QThread>

#include <atomic>

class FileStockManager;

// The serving end of the compensation link: a TCP server, running on a thread of its own for the
// life of the process, that hands out the pieces of the stocks of one manager to fetchers that
// prove they hold the link key. The central runs one over its distributed files, every seat one
// over the files it is receiving.
class FileCompensationHostWorker : public QThread, public ICompensationTrigger
{
    Q_OBJECT
public:
    // The manager is borrowed and must outlive the worker.
    FileCompensationHostWorker(const QString &listenAddress, quint16 listenPort, FileStockManager *stocks,
                               QObject *parent = nullptr);
    ~FileCompensationHostWorker() override;

    // Does nothing while running; launched(runNumber, port) follows once the server listens.
    void startHost(int runNumber);
    void stopHost();
    // 0 until listening.
    quint16 port() const { return m_port.load(); }
    bool isHostRunning() const { return m_running.load(); }

    // The link timing's clock; tests pass their own. Only while stopped.
    void setLinkClock(LinkClock clock) { m_clock = std::move(clock); }
    // Connections kept at once, in all and from one address (Compensation's bounds unless a test
    // sets smaller ones; 0 keeps the default). Only while stopped.
    void setChannelLimits(int total, int perAddress)
    {
        m_channelLimit = total;
        m_addressLimit = perAddress;
    }
    // Addresses served first (the central's linked seats); others only use the room left. Only
    // while stopped.
    void setPreferred(AdmissionPool::Preferred preferred) { m_preferred = std::move(preferred); }

    void compensationError(uint identity) override;

signals:
    void fileError(uint identity);
    void launched(int runNumber, ushort port);

protected:
    void run() override;

private:
    const QString m_listenAddress;
    const quint16 m_listenPort;
    FileStockManager *const m_stocks;
    const TransVerify m_verifier;
    LinkClock m_clock;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_running{false};
    int m_runNumber = 0;    // written before the thread starts
    int m_channelLimit = 0; // 0: the host's own bound
    int m_addressLimit = 0;
    AdmissionPool::Preferred m_preferred;
    ThreadEndMark m_endMark;
    WakeableEventLoop m_loop;
};
