#include "net/link/SeatLink.h"

#include "net/ByteCodec.h"
#include "net/link/ISeatLinkWorker.h"
#include "net/link/SeatOutbox.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <chrono>
#include <cstring>

using namespace WireConst;

SeatLink::SeatLink(ISeatLinkWorker *w, SeatOutbox *box, LinkClock c)
    : worker(w), outbox(box), frames(FrameRingCapacity), clock(std::move(c))
{
    connect(this, &SeatLink::dataSent, this, &SeatLink::onDataSent, Qt::QueuedConnection);
}

SeatLink::~SeatLink()
{
    stopSender();
    close();
}

QTcpSocket *SeatLink::connectToHost(const QString &h, quint16 p)
{
    if (socket)
        return socket.get();
    host = h;
    port = p;
    parseBuffer = std::make_unique<ParseBuffer>(ControlFrameLimit, ParseCarryInitial);
    parseError = false;
    socket = std::make_unique<QTcpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    connect(socket.get(), &QTcpSocket::readyRead, this, &SeatLink::onReceive);
    connect(socket.get(), &QAbstractSocket::errorOccurred, this, &SeatLink::onError);
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    clockStart = clock();
    lastSend = 0;
    lastReceive = 0;
    return socket.get();
}

bool SeatLink::isConnected() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void SeatLink::close()
{
    if (socket) {
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->close();
        socket.reset();
    }
    frames.clear();
    parseBuffer.reset();
}

qint64 SeatLink::elapsed() const
{
    return clock() - clockStart;
}

bool SeatLink::check()
{
    if (!socket)
        return false;
    if (parseError) {
        qDebug() << "SeatLink parsedError";
        return false;
    }
    const qint64 now = elapsed();
    if (now - lastReceive > LinkSilentMs) {
        qDebug() << "SeatLink overTime" << now - lastReceive;
        return false;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "ConnectedState not";
        return false;
    }
    if (now - lastSend > KeepAliveAfterMs) {
        uint8_t keepAlive[HeadDataSize] = {};
        sendNow(keepAlive, HeadDataSize);
    }
    return true;
}

void SeatLink::onLoggedIn()
{
    if (loginCount.fetch_add(1) > 0)
        return;
    outbox->open();
    sender = std::thread([this] { runSender(); });
}

void SeatLink::stopSender()
{
    if (!sender.joinable())
        return;
    loginCount.store(0);
    sender.join();
    outbox->close();
}

int SeatLink::sendNow(const uint8_t *bytes, int length)
{
    if (!socket || length < 0 || length > 0xFFFF)
        return -1;
    QByteArray frame(2 + length, Qt::Uninitialized);
    writeUShortBE(reinterpret_cast<uint8_t *>(frame.data()), static_cast<quint32>(length));
    if (length > 0)
        std::memcpy(frame.data() + 2, bytes, static_cast<size_t>(length));
    const qint64 written = socket->write(frame);
    socket->flush();
    lastSend = elapsed();
    return static_cast<int>(written);
}

void SeatLink::onReceive()
{
    lastReceive = elapsed();
    if (!socket || !parseBuffer)
        return;
    const QByteArray bytes = socket->readAll();
    const bool ok = framer.feed(*parseBuffer, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(),
                                [this](const uint8_t *frame, int length) {
                                    if (length > 4 && readIntBE(frame) != KeepAlive)
                                        worker->onCommand(frame, length);
                                });
    if (!ok) {
        qDebug() << "parse error";
        parseError = true;
    }
}

void SeatLink::onError()
{
}

void SeatLink::onDataSent()
{
    if (!isConnected())
        return;
    while (FrameRecord *record = frames.pop()) {
        const int written = sendNow(record->data, record->length);
        if (written < record->length + 2)
            qDebug() << "SeatLink write unfinished" << written << record->length;
        delete record;
        if (written < 0)
            break;
    }
}

void SeatLink::runSender()
{
    while (loginCount.load() > 0) {
        bool moved = false;
        if (frames.hasRoom()) {
            BasicCommand *command = outbox->take();
            if (!command)
                command = outbox->takeReport();
            if (command) {
                FrameRecord *record = FrameRecord::takeFrom(*command);
                delete command;
                if (record) {
                    if (frames.push(record))
                        emit dataSent();
                    else
                        delete record;
                }
                moved = true;
            }
        }
        if (!moved)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
