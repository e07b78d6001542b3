#include "files/client/FileClientLink.h"

#include "files/link/FileCommands.h"
#include "net/framing/ParseBuffer.h"
#include "net/wire/TypeHeadData.h"

#include <QDebug>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <cstring>

using namespace FileLink;

namespace {
constexpr int ReadBlock = 64 * 1024;
} // namespace

FileClientLink::FileClientLink(DownloadResumeRecord &record, FileTransferState &state, LinkClock clock,
                               QObject *parent)
    : QObject(parent), m_record(record), m_state(state), m_clock(clock ? std::move(clock) : monotonicLinkClock())
{
    m_inbound.allocate(InboundCapacity);
    m_outbound.allocate(OutboundCapacity);
    connect(this, &FileClientLink::dataSent, this, &FileClientLink::onDataSent, Qt::QueuedConnection);
}

FileClientLink::~FileClientLink()
{
    close();
}

QTcpSocket *FileClientLink::connectTo(const Target &target, bool requestFlag)
{
    m_target = target;
    m_requestFlag = requestFlag;
    if (m_socket)
        return m_socket;
    m_parse = std::make_unique<ParseBuffer>(FrameLimit, CarryInitial);
    m_socket = new QTcpSocket;
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::readyRead, this, &FileClientLink::onReceive);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &FileClientLink::onDataSent);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &FileClientLink::onError);
    m_socket->connectToHost(target.host, target.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return m_socket;
}

bool FileClientLink::startWhenConnected()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (!m_started) {
        m_started = true;
        m_lastSend = m_lastReceive = now();
        m_running = true;
        m_thread = std::thread(&FileClientLink::runProtocol, this);
    }
    return true;
}

void FileClientLink::runProtocol()
{
    protocol();
    m_done = true;
    emit linkEnded();
}

bool FileClientLink::check(bool final)
{
    bool ok = true;
    if (m_parseError) {
        qDebug() << "parsedError";
        ok = false;
    } else if (now() - m_lastReceive > SilentMs) {
        qDebug() << overtimeTag();
        ok = false;
    } else if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "ConnectedState not";
        ok = false;
    } else if (now() - m_lastSend > KeepAliveAfterMs) {
        static const char keepAlive[2] = {0, 0};
        if (m_socket->write(keepAlive, 2) == 2) {
            m_socket->flush();
            m_lastSend = now();
        }
    }
    if (!ok || final)
        stopThread();
    return ok;
}

void FileClientLink::stopThread()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

void FileClientLink::close()
{
    stopThread();
    if (m_socket) {
        // A finish queued last still reaches the host.
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            onDataSent();
            if (m_socket->bytesToWrite() > 0)
                m_socket->waitForBytesWritten(1000);
        }
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
        m_socket = nullptr;
    }
    m_inbound.clear();
    m_outbound.clear();
    m_parse.reset();
}

void FileClientLink::onError(QAbstractSocket::SocketError)
{
}

void FileClientLink::onReceive()
{
    if (!m_socket || !m_parse)
        return;
    m_lastReceive = now();
    QByteArray bytes;
    while (m_socket->bytesAvailable() > 0 && !m_parseError) {
        bytes.resize(ReadBlock);
        const qint64 n = m_socket->read(bytes.data(), ReadBlock);
        if (n <= 0)
            break;
        const bool ok = m_framer.feed(*m_parse, reinterpret_cast<const uint8_t *>(bytes.constData()), int(n),
                                      [this](const uint8_t *frame, int length) {
            if (TypeHeadData::typeOf(frame[0]) == KeepAlive)
                return;
            auto *block = static_cast<uint8_t *>(std::malloc(size_t(length)));
            std::memcpy(block, frame, size_t(length));
            auto *record = new FrameRecord(block, length);
            // The link thread frees a slot within a millisecond unless it has stopped.
            while (!m_inbound.push(record)) {
                if (!m_running || m_done) {
                    delete record;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        if (!ok) {
            qDebug() << "parse error";
            m_parseError = true;
        }
    }
}

void FileClientLink::onDataSent()
{
    m_sendScheduled = false;
    if (!m_socket)
        return;
    bool wrote = false;
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < SocketBacklogBytes) {
        std::unique_ptr<FrameRecord> frame(m_outbound.pop());
        if (!frame)
            break;
        const qint64 written = m_socket->write(reinterpret_cast<const char *>(frame->data), frame->length);
        if (written != frame->length) {
            // A frame cut short leaves the stream unreadable: the link check ends it.
            qDebug() << "write unfinished" << written << frame->length;
            m_parseError = true;
            break;
        }
        wrote = true;
        m_lastSend = now();
    }
    if (wrote)
        m_socket->flush();
}

bool FileClientLink::queue(FrameRecord *frame)
{
    std::unique_ptr<FrameRecord> owned(frame);
    if (!owned)
        return false;
    while (m_running && !m_outbound.hasRoom())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_running || !m_outbound.push(owned.get()))
        return false;
    owned.release();
    if (!m_sendScheduled.exchange(true))
        emit dataSent();
    return true;
}

bool FileClientLink::queueCommand(FileBasicCommand &command)
{
    if (!command.write())
        return false;
    return queue(FrameRecord::takeFrom(command));
}

bool FileClientLink::queueFinish(quint32 requestId, quint8 code)
{
    FileFinishCommand finish(requestId, code);
    return queueCommand(finish);
}
