#include "media/nack/RtpNackLinkWorker.h"

#include "media/nack/NackCallback.h"
#include "media/nack/NackConst.h"
#include "media/nack/NackLink.h"
#include "net/framing/ParseRawData.h"

#include <QDebug>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

using namespace NackConst;

RtpNackLinkWorker::RtpNackLinkWorker(int payloadSize, NackCallback *book, QObject *parent)
    : QThread(parent), m_payloadSize(payloadSize), m_book(book), m_clock(monotonicLinkClock())
{
    m_peers.allocate(PeerQueue);
}

RtpNackLinkWorker::~RtpNackLinkWorker()
{
    stop();
}

void RtpNackLinkWorker::setClock(LinkClock clock)
{
    if (!m_running.load() && clock)
        m_clock = std::move(clock);
}

void RtpNackLinkWorker::start()
{
    if (m_running.load())
        return;
    m_running = true;
    m_currentPort = 0;
    QThread::start();
}

bool RtpNackLinkWorker::connectTo(const QString &address, quint16 port)
{
    auto *peer = new Peer{address, port};
    if (!m_peers.push(peer)) {
        delete peer;
        return false;
    }
    wakeLoop();
    return true;
}

void RtpNackLinkWorker::stop()
{
    if (!m_running.load() && !isRunning())
        return;
    m_running = false;
    wakeLoop();
    wait();
    m_endMark.joined();
    m_peers.clear();
}

void RtpNackLinkWorker::wakeLoop()
{
    std::lock_guard<std::mutex> lock(m_loopMutex);
    if (m_loop)
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
}

void RtpNackLinkWorker::takePeers()
{
    while (Peer *peer = m_peers.pop()) {
        m_address = peer->address;
        m_currentPort = peer->port;
        delete peer;
    }
}

void RtpNackLinkWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    const ParseRawData framer;
    QEventLoop loop;
    {
        std::lock_guard<std::mutex> lock(m_loopMutex);
        m_loop = &loop;
    }
    QTimer slice;
    slice.setSingleShot(true);
    connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto runSlice = [&] {
        slice.start(SliceMs);
        loop.exec();
    };

    while (m_running.load()) {
        takePeers();
        if (m_currentPort.load() == 0) {
            runSlice();
            continue;
        }
        auto link = std::make_unique<NackLink>(&framer, m_book, m_payloadSize, m_clock);
        m_disconnected = false;
        link->connectTo(m_address, m_currentPort.load());
        QTcpSocket *socket = link->socket();
        connect(socket, &QTcpSocket::disconnected, &loop, [&] {
            m_disconnected = true;
            loop.quit();
        });
        connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        connect(socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);

        const qint64 began = m_clock();
        auto failed = [&] { return m_disconnected.load() || socket->state() == QAbstractSocket::UnconnectedState; };
        while (!link->isConnected() && !failed() && m_running.load() && !peerQueued()
               && m_clock() - began < ConnectWaitMs)
            runSlice();
        const bool connected = link->isConnected() && !peerQueued() && m_running.load();
        qDebug() << "maybe nack connected" << connected << m_address << m_currentPort.load();

        if (connected) {
            link->sendLogin();
            qDebug() << "maybe nack toVerification";
            while (m_running.load() && !link->isVerified() && !link->isRefused() && !peerQueued() && link->check())
                runSlice();
            if (link->isVerified()) {
                m_verifiedLinks.fetch_add(1);
                while (m_running.load() && !peerQueued() && link->check())
                    runSlice();
            }
        }
        link->close();
        link.reset();

        if (peerQueued())
            continue;
        // Give the receive driver time to take back what was pending before the next attempt.
        const qint64 closedAt = m_clock();
        while (m_running.load()) {
            const bool idle = m_book->state() == 0;
            if (idle && (peerQueued() || m_clock() - closedAt >= RetryWaitMs))
                break;
            runSlice();
        }
    }

    std::lock_guard<std::mutex> lock(m_loopMutex);
    m_loop = nullptr;
}
