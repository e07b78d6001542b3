#include "files/compensation/FileRequireWorker.h"

#include "core/CryptoThread.h"
#include "files/compensation/IRequireObserver.h"
#include "files/compensation/RequireLink.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>

FileRequireWorker::FileRequireWorker(IRequireObserver *observer, QObject *parent)
    : FileRequireWorker(observer, RequireLimits(), LinkClock(), parent)
{
}

FileRequireWorker::FileRequireWorker(IRequireObserver *observer, const RequireLimits &limits, LinkClock clock,
                                     QObject *parent)
    : QThread(parent), m_observer(observer), m_limits(limits),
      m_clock(clock ? std::move(clock) : monotonicLinkClock())
{
    connect(this, &QThread::finished, this, &FileRequireWorker::onFinished);
}

FileRequireWorker::~FileRequireWorker()
{
    stop();
    m_going = false;
    quit();
    wait();
}

void FileRequireWorker::loadTasks(FileStockManager *stocks)
{
    if (m_running)
        return;
    m_stocks = stocks;
    m_peers.clear();
    m_tasks.clear();
    m_index = 0;
    if (!stocks)
        return;
    QList<quint32> identities = stocks->identities();
    std::sort(identities.begin(), identities.end());
    for (quint32 identity : identities) {
        FileStock *stock = stocks->find(identity);
        if (!stock)
            continue;
        if (stock->isComplete()) {
            if (m_observer)
                m_observer->requireProgress(identity, stock->pieceCount(), qlonglong(stock->receivedBytes()));
        } else {
            m_tasks.append(identity);
        }
    }
}

int FileRequireWorker::begin()
{
    if (!m_running) {
        m_running = true;
        m_completed.clear();
        tryRun();
    }
    return m_state;
}

void FileRequireWorker::assignPeer(uint identity, const QString &address, quint16 port, bool tryNow, bool endsPlan)
{
    QList<Peer> &listed = m_peers[identity];
    if (std::any_of(listed.cbegin(), listed.cend(), [](const Peer &p) { return p.endsPlan; }))
        listed.clear();
    const bool known = std::any_of(listed.cbegin(), listed.cend(), [&](const Peer &p) {
        return p.address == address && p.port == port;
    });
    if (!known)
        listed.append(Peer{identity, address, port, false, endsPlan});
    if (tryNow)
        tryRun();
}

QList<QPair<QString, quint16>> FileRequireWorker::peersOf(uint identity) const
{
    QList<QPair<QString, quint16>> out;
    for (const Peer &p : m_peers.value(identity))
        out.append(qMakePair(p.address, p.port));
    return out;
}

void FileRequireWorker::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_going = false;
    quit();
    wait();
    // The peers were named for the work that ends here; a new begin waits for new names.
    m_peers.clear();
    // Its finish is still on its way to onFinished, which must not take it for a new fetch's.
    if (m_fetching) {
        m_fetching = false;
        ++m_staleFinishes;
    }
}

QList<uint> FileRequireWorker::takeCompleted()
{
    QList<uint> taken;
    taken.swap(m_completed);
    return taken;
}

void FileRequireWorker::tryRun()
{
    if (!m_running || m_fetching)
        return;
    if (m_tasks.isEmpty()) {
        m_state = NoTask;
        return;
    }
    const int count = m_tasks.size();
    qDebug() << "taskCount" << count;
    for (int looked = 0; looked < count; ++looked) {
        if (m_index < 0 || m_index >= count)
            m_index = 0;
        const uint identity = m_tasks.at(m_index);
        qDebug() << "taskCount identity" << identity << "Peers.size" << m_peers.size();
        auto listed = m_peers.find(identity);
        if (listed != m_peers.end() && !listed->isEmpty()) {
            Peer &peer = listed->first();
            peer.tried = true;
            m_fetchIdentity = identity;
            m_fetchAddress = peer.address;
            m_fetchPort = peer.port;
            m_state = Fetching;
            m_fetching = true;
            m_going = true;
            qDebug() << "tryRun" << peer.port;
            start(QThread::InheritPriority);
            return;
        }
        m_index = (m_index + 1) % count;
    }
    m_state = WaitingForPeer;
    qDebug() << "not Run";
}

void FileRequireWorker::onFinished()
{
    qDebug() << "FileRequireWorker::onFinished 1";
    if (m_staleFinishes > 0) {
        --m_staleFinishes;
        return;
    }
    // The thread emits finished just before it ends; a new fetch can start only once it has.
    wait();
    m_fetching = false;
    if (!m_running)
        return;
    const uint identity = m_fetchIdentity;
    const int at = m_tasks.indexOf(identity);
    if (at >= 0) {
        m_index = at;
        FileStock *stock = m_stocks ? m_stocks->find(identity) : nullptr;
        if (stock)
            qDebug() << "FileRequireWorker::onFinished == " << stock->receivedBytes() << stock->size();
        if (stock && stock->isComplete() && m_outcome == Verified) {
            m_tasks.removeAt(at);
            m_peers.remove(identity);
            m_completed.append(identity);
            if (m_observer)
                m_observer->requireProgress(identity, stock->pieceCount(), qlonglong(stock->size()));
        } else {
            if (stock && m_outcome == HashMismatch && m_observer)
                m_observer->requireProgress(identity, 0, 0);
            // That peer gave what it could: the next one listed takes over the rest. A peer that
            // could not be reached or dropped the link is gone for the other files as well.
            const bool lost = m_peerLost.load();
            for (auto listed = m_peers.begin(); listed != m_peers.end();) {
                if (listed.key() != identity && !lost) {
                    ++listed;
                    continue;
                }
                listed->erase(std::remove_if(listed->begin(), listed->end(), [this, lost](const Peer &p) {
                    return (p.tried || lost) && p.address == m_fetchAddress && p.port == m_fetchPort;
                }), listed->end());
                if (listed->isEmpty())
                    listed = m_peers.erase(listed);
                else
                    ++listed;
            }
            m_index = at + 1;
        }
    }
    if (m_index >= m_tasks.size())
        m_index = 0;
    tryRun();
    qDebug() << "FileRequireWorker::onFinished 2";
}

void FileRequireWorker::onProgress(uint identity, uint packetCount, qlonglong currentSize)
{
    if (m_running && m_observer)
        m_observer->requireProgress(identity, packetCount, currentSize);
}

void FileRequireWorker::run()
{
    const CryptoThread::Scope cryptoScope;
    m_outcome = Incomplete;
    m_quitRequested = false;
    m_peerLost = false;
    FileStock *stock = m_stocks ? m_stocks->find(m_fetchIdentity) : nullptr;
    if (!stock) {
        qDebug() << "FileRequireWorker no stock" << m_fetchIdentity;
        return;
    }
    if (!stock->isComplete()) {
        RequireLink link(m_parser, m_limits, m_clock);
        connect(&link, &RequireLink::progress, this, &FileRequireWorker::onProgress, Qt::QueuedConnection);
        QEventLoop loop;
        QTimer slice;
        slice.setSingleShot(true);
        connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        auto waitSlice = [&] {
            slice.start(m_limits.sliceMs);
            loop.exec();
        };

        QTcpSocket *socket = link.connectTo(m_fetchAddress, m_fetchPort, stock);
        connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        connect(socket, &QTcpSocket::disconnected, &loop, [&] {
            m_quitRequested = true;
            loop.quit();
        });
        // A refused or unreachable peer never connects, so it never disconnects either.
        connect(socket, &QAbstractSocket::errorOccurred, &loop, [&] {
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                m_quitRequested = true;
                loop.quit();
            }
        });

        const qint64 since = m_clock();
        while (m_going && !m_quitRequested && !link.isConnected() && m_clock() - since < m_limits.connectWaitMs)
            waitSlice();

        if (m_going && !m_quitRequested && link.isConnected()) {
            connect(&link, &QThread::started, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            connect(&link, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            bool verified = false;
            if (link.sendVerify()) {
                while (m_going && link.keepAlive()) {
                    if (link.isVerified()) {
                        verified = true;
                        break;
                    }
                    if (link.isRefused()) {
                        qDebug() << "FileRequireWorker refused" << m_fetchPort;
                        break;
                    }
                    waitSlice();
                }
            }
            while (verified && m_going && link.keepAlive() && !link.isFinished())
                waitSlice();
            m_peerLost = m_going && m_quitRequested && !link.isFinished() && !link.isRefused();
        } else {
            qDebug() << "FileRequireWorker not connected" << m_fetchPort;
            m_peerLost = m_going.load();
        }
        link.stop();
    }
    if (m_going && stock->isComplete())
        m_outcome = checkComplete(*stock);
}

int FileRequireWorker::checkComplete(FileStock &stock)
{
    // What came in order is digested already; only the rest is read.
    QByteArray m;
    QByteArray s;
    if (!stock.digest().finish(stock, m, s, &m_going)) {
        qDebug() << "FileRequireWorker file not read whole" << stock.identity() << stock.size();
        return Incomplete;
    }
    if (std::memcmp(m.constData(), stock.md5.data(), stock.md5.size()) == 0
        && std::memcmp(s.constData(), stock.sha256.data(), stock.sha256.size()) == 0)
        return Verified;
    // Some piece was wrong: every piece is fetched again.
    qDebug() << "FileRequireWorker hash mismatch" << stock.identity();
    stock.clearBits();
    stock.setReceivedBytes(0);
    stock.setFirstMissing(1);
    stock.setEndMarker(stock.pieceCount());
    if (!stock.saveProgress())
        qDebug() << "FileRequireWorker progress not saved" << stock.identity();
    return HashMismatch;
}
