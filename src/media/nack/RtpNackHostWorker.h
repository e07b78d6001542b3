#pragma once

#include "media/nack/NackConst.h"
#include "net/link/AdmissionPool.h"
#include "net/link/LinkClock.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WakeableEventLoop.h"

#include <QString>
#include <QThread>

#include <atomic>

class QSemaphore;
class Rtp_AudioStock;
class Rtp_VideoStock;
class NackHost;

// The retransmission server of one stream: a thread that listens for the receivers' links and
// serves their requests from the stream's stores (one thread per connection). The connections of
// peers it does not prefer share one reply budget besides their own. The stores and the
// semaphore belong to the owner, who stops the worker before releasing them.
class RtpNackHostWorker : public QThread
{
    Q_OBJECT
public:
    explicit RtpNackHostWorker(QObject *parent = nullptr);
    ~RtpNackHostWorker() override;

    // Only while not running. audio may be null (a silent stream).
    void setSources(Rtp_VideoStock *video, Rtp_AudioStock *audio, QSemaphore *semaphore);
    // The channels' clock; tests pass their own, which the channels look at every
    // NackConst::SliceMs besides their deadlines. Only while not running.
    void setClock(LinkClock clock);
    // Connections kept at once, in all and from one address (NackConst's bounds unless a test
    // sets smaller ones), and the addresses served first: at the central the linked seats
    // (ISeatAddressBook::linkedSeatsFirst). Only while not running.
    void setConnectionLimits(int total, int perAddress);
    void setPreferred(AdmissionPool::Preferred preferred);
    // The floor of the reply budgets (NackConst::ReplyRateFloor unless a test whose short stream
    // lies under it sets a smaller one). Only while not running.
    void setReplyFloor(qint64 bytesPerSecond);

    // "0.0.0.0" and port 0 let the system pick; `launched` tells the port once listening.
    void start(const QString &address, quint16 port, int runNumber);
    void stop();

    bool isStarted() const { return m_running.load(); }
    quint16 port() const { return m_port.load(); }
    // Connections served at this moment (for reports and tests).
    int channelCount() const { return m_channels.load(); }
    // Bytes read from and written to every connection since the worker started (for reports,
    // tests and benchmarks).
    qint64 requestBytes() const { return m_requestBytes.load(); }
    qint64 replyBytes() const { return m_replyBytes.load(); }

signals:
    void launched(int runNumber, ushort port);

protected:
    void run() override;

private:
    QString m_address;
    quint16 m_requestedPort = 0;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_channels{0};
    std::atomic<qint64> m_requestBytes{0};
    std::atomic<qint64> m_replyBytes{0};
    ThreadEndMark m_endMark; // the end of run(), seen by stop() before the owner frees the worker
    Rtp_VideoStock *m_video = nullptr;
    Rtp_AudioStock *m_audio = nullptr;
    QSemaphore *m_semaphore = nullptr;
    LinkClock m_clock;
    int m_recheckMs = 0;
    WakeableEventLoop m_loop;
    int m_connectionLimit = NackConst::MaxChannels;
    int m_addressLimit = NackConst::ChannelsPerAddress;
    AdmissionPool::Preferred m_preferred;
    qint64 m_replyFloor = NackConst::ReplyRateFloor;
    int m_runNumber = 0;
};
