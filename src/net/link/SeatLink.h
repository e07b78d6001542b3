#pragma once

#include "net/link/FrameRecord.h"
#include "net/link/SeatLinkTiming.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseUshort.h"
#include "net/base/RingQueue.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class ISeatLinkWorker;
class QTcpSocket;
class SeatOutbox;

// The socket side of one connection attempt of the seat link. Lives in the link thread; its
// sender thread only moves encoded commands from the outbox into the frame ring and wakes the
// link thread, which alone writes to the socket.
class SeatLink : public QObject
{
    Q_OBJECT
public:
    // The sender waits this long at most on an empty outbox; a post and the login's end wake it at
    // once, so this is only a safety net.
    static constexpr int SenderIdleMs = 1000;

    SeatLink(ISeatLinkWorker *worker, SeatOutbox *outbox, LinkClock clock);
    ~SeatLink() override;

    // From `localAddress` when one is named (a seat with several adapters), else from the
    // address the system picks.
    QTcpSocket *connectToHost(const QString &host, quint16 port, const QString &localAddress = QString());
    bool isConnected() const;
    void close();
    // The link's health, asked after every event of the link thread and at the time untilCheckMs
    // names; also sends the keep-alive when one is due.
    bool check();
    // Milliseconds until check() has something to do without an event: the keep-alive falls due
    // or the central's silence ends the link (each acts one millisecond past its limit).
    int untilCheckMs() const;
    bool isLoggedIn() const { return m_loginCount.load() > 0; }
    void onLoggedIn();
    void stopSender();
    // Writes the 2-byte big-endian length and the bytes; the count written, -1 on failure.
    int sendNow(const uint8_t *bytes, int length);

signals:
    void dataSent();

public slots:
    void onReceive();
    void onError();
    void onDataSent();

private:
    qint64 elapsed() const;
    void runSender();

    ISeatLinkWorker *m_worker;
    SeatOutbox *m_outbox;
    std::unique_ptr<QTcpSocket> m_socket;
    RingQueue<FrameRecord> m_frames;
    LinkClock m_clock;
    qint64 m_clockStart = 0;
    qint64 m_lastSend = 0;
    qint64 m_lastReceive = 0;
    QString m_host;
    quint16 m_port = 0;
    std::unique_ptr<ParseBuffer> m_parseBuffer;
    ParseUshort m_framer;
    bool m_parseError = false;
    std::atomic<int> m_loginCount{0};
    std::thread m_sender;
};
