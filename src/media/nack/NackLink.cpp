#include "media/nack/NackLink.h"

#include "net/framing/ParseRawData.h"
#include "net/wire/TransVerify.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcNackLink, "kestranel.nack.link", QtInfoMsg)

using namespace NackConst;

NackLink::NackLink(const ParseRawData *framer, NackCallback *book, int payloadSize, LinkClock clock,
                   QObject *parent)
    : QObject(parent), m_framer(framer), m_book(book), m_payloadSize(payloadSize),
      m_clock(clock ? std::move(clock) : monotonicLinkClock()), m_signer(std::make_unique<TransVerify>())
{
    connect(this, &NackLink::dataSent, this, &NackLink::onDataSent, Qt::QueuedConnection);
}

NackLink::~NackLink()
{
    close();
}

qint64 NackLink::now() const
{
    return m_clock() - m_clockStart;
}

void NackLink::watch()
{
    m_cursor = std::make_unique<ParseBuffer>(FrameLimit, CarryInitial);
    // Requests are small and late ones are worthless: they go out at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &NackLink::onReceive);
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, &NackLink::onError);
}

void NackLink::connectTo(const QString &address, quint16 port)
{
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    watch();
    m_socket->connectToHost(address, port, QIODevice::ReadWrite);
}

void NackLink::adopt(QTcpSocket *socket)
{
    m_socket.reset(socket);
    watch();
}

bool NackLink::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void NackLink::sendLogin()
{
    m_clockStart = m_clock();
    m_requestOutstanding = true;
    NackRequestCommand login;
    login.makeChallenge(*m_signer);
    m_requestSentAt = now();
    m_lastReceive = clockNow();
    if (login.writeAs(Request) && write(login.block.data, login.block.length))
        m_socket->flush();
}

bool NackLink::check()
{
    if (m_broken || !m_socket)
        return false;
    if (m_parseError) {
        qDebug() << "parsedError";
        return false;
    }
    const quint32 t = clockNow();
    if (interval(m_lastReceive, t) > quint32(SilentMs)) {
        qDebug() << "nackLink overtime";
        return false;
    }
    if (!isConnected()) {
        qDebug() << "ConnectedState not";
        return false;
    }
    if (interval(m_lastSend, t) > quint32(HeartbeatAfterMs)) {
        uint8_t beat[HeadSize];
        if (write(beat, NackFrames::head(beat, Heartbeat, 0))) {
            m_socket->flush();
            ++m_heartbeats;
        }
    }
    return true;
}

void NackLink::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.reset();
    }
    m_cursor.reset();
    if (m_attached) {
        m_book->detach();
        m_attached = false;
    }
}

void NackLink::notify()
{
    emit dataSent();
}

void NackLink::onError(QAbstractSocket::SocketError)
{
}

bool NackLink::write(const uint8_t *bytes, int length)
{
    if (!isConnected() || m_broken)
        return false;
    const quint32 sentAt = clockNow();
    if (m_socket->write(reinterpret_cast<const char *>(bytes), length) != length) {
        m_broken = true;
        return false;
    }
    m_lastSend = sentAt;
    return true;
}

void NackLink::sendEmptyRequest()
{
    uint8_t empty[HeadSize];
    if (!write(empty, NackFrames::head(empty, Request, 0)))
        return;
    m_socket->flush();
    m_requestOutstanding = true;
    m_requestSentAt = now();
}

void NackLink::onDataSent()
{
    if (!m_attached)
        return;
    while (ByteBuffer *bytes = m_book->takeOutgoing()) {
        std::unique_ptr<ByteBuffer> owned(bytes);
        write(owned->data, owned->length);
        // An empty request now and then times the link for the receive driver.
        if (!m_requestOutstanding && now() - m_requestSentAt > HeartbeatAfterMs)
            sendEmptyRequest();
    }
    if (m_socket)
        m_socket->flush();
}

void NackLink::onReceive()
{
    if (!m_socket || m_parseError)
        return;
    const quint32 receivedAt = clockNow();
    m_lastReceive = receivedAt;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    const bool ok = m_framer->feed(*m_cursor, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(),
                                   [&](const uint8_t *frame, int length) { handleFrame(frame, length, receivedAt); });
    if (!ok)
        m_parseError = true;
}

template <typename Reply>
void NackLink::pushReply(Reply *reply, bool (NackCallback::*push)(Reply *))
{
    for (int i = 0; i < ReplyPushTries; ++i) {
        if ((m_book->*push)(reply))
            return;
    }
    delete reply;
    m_broken = true;
}

void NackLink::handleFrame(const uint8_t *frame, int length, quint32 receivedAt)
{
    if (!frame || length < HeadSize || m_broken)
        return;
    const quint8 type = TypeHeadData::typeOf(frame[0]);
    if (type == Reply) {
        handleReply(frame, length, receivedAt);
        return;
    }
    const bool linked = m_attached;
    switch (type) {
    case ReplyVideo: {
        if (!linked)
            return;
        auto *reply = new NackReplyVideoCommand(m_payloadSize);
        if (!reply->readFrame(frame, length)) {
            delete reply;
            return;
        }
        pushReply(reply, &NackCallback::pushVideoReply);
        return;
    }
    case ReplyAudio: {
        if (!linked)
            return;
        auto *reply = new NackReplyAudioCommand;
        if (!reply->readFrame(frame, length)) {
            delete reply;
            return;
        }
        pushReply(reply, &NackCallback::pushAudioReply);
        return;
    }
    case CancelVideoEcho:
    case CancelAudioEcho: {
        const bool video = type == CancelVideoEcho;
        if (!linked) {
            qDebug() << (video ? "Request_Video_Cancel recv state error" : "Reply_Audio_Cancel recv state error");
            return;
        }
        auto *reply = new NackCancelCommand;
        if (!reply->readFrame(frame, length)) {
            delete reply;
            return;
        }
        qCDebug(lcNackLink) << (video ? "Request_Video_Cancel recv" : "Reply_Audio_Cancel recv") << reply->number
                            << length;
        pushReply(reply, video ? &NackCallback::pushVideoCancel : &NackCallback::pushAudioCancel);
        return;
    }
    default:
        return;
    }
}

void NackLink::handleReply(const uint8_t *frame, int length, quint32 receivedAt)
{
    NackReplyCommand reply;
    if (!reply.readFrame(frame, length))
        return;
    if (!m_verified && !m_refused) {
        qDebug() << "nack link reply" << reply.receivedAt << reply.sentAt;
        if ((reply.receivedAt != 0 || reply.sentAt != 0) && m_book->attach(this)) {
            m_verified = true;
            m_attached = true;
        } else {
            m_refused = true;
        }
    }
    if (!m_requestOutstanding)
        return;
    m_requestOutstanding = false;
    const quint32 total = interval(wrapTime(m_requestSentAt), receivedAt);
    const quint32 held = interval(reply.receivedAt, reply.sentAt);
    m_book->pushTimeout(m_roundTrip.add(int(total), int(held)));
}
