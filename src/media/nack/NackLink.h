#pragma once

#include "media/nack/NackCallback.h"
#include "media/nack/NackRoundTrip.h"
#include "net/link/LinkClock.h"
#include "net/framing/ParseBuffer.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <memory>

class ParseRawData;
class QTcpSocket;
class TransVerify;

// The client end of one retransmission connection, living in RtpNackLinkWorker's thread: proves
// itself with a signed challenge, writes what the book queues, reads replies into the book, keeps
// the link alive and measures the round trip.
class NackLink : public QObject, public NackCallback::IRequestObserver
{
    Q_OBJECT
public:
    NackLink(const ParseRawData *framer, NackCallback *book, int payloadSize, LinkClock clock = LinkClock(),
             QObject *parent = nullptr);
    ~NackLink() override;

    // Creates the socket and connects to the peer; the socket's signals tell how it went.
    void connectTo(const QString &address, quint16 port);
    // Adopts a connected socket instead (tests); the link owns it.
    void adopt(QTcpSocket *socket);
    // Sends the login request with a fresh challenge.
    void sendLogin();
    // The health check of every slice; false ends the link.
    bool check();
    // Disconnects, releases the socket and gives the book back (it is then lost).
    void close();

    QTcpSocket *socket() const { return m_socket.get(); }
    bool isConnected() const;
    bool isVerified() const { return m_verified; }
    bool isRefused() const { return m_refused; }
    bool isBroken() const { return m_broken; }
    int heartbeatsSent() const { return m_heartbeats; }
    const NackRoundTrip &roundTrip() const { return m_roundTrip; }

    void notify() override;

signals:
    void dataSent();

public slots:
    void onReceive();
    void onError(QAbstractSocket::SocketError error);
    void onDataSent();

private:
    qint64 now() const;
    quint32 clockNow() const { return NackConst::wrapTime(now()); }
    void watch();
    void handleFrame(const uint8_t *frame, int length, quint32 receivedAt);
    void handleReply(const uint8_t *frame, int length, quint32 receivedAt);
    template <typename Reply>
    void pushReply(Reply *reply, bool (NackCallback::*push)(Reply *));
    bool write(const uint8_t *bytes, int length);
    void sendEmptyRequest();

    const ParseRawData *m_framer = nullptr;
    NackCallback *m_book = nullptr;
    int m_payloadSize = 0;
    LinkClock m_clock;
    qint64 m_clockStart = 0;
    std::unique_ptr<TransVerify> m_signer;
    std::unique_ptr<ParseBuffer> m_cursor;
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_parseError = false;
    bool m_verified = false;
    bool m_refused = false;
    bool m_broken = false;
    bool m_attached = false;
    quint32 m_lastSend = 0;
    quint32 m_lastReceive = 0;
    NackRoundTrip m_roundTrip;
    bool m_requestOutstanding = false;
    int m_heartbeats = 0;
    qint64 m_requestSentAt = 0;
};
