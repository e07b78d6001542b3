#include "files/receive/FileReceiveHelper.h"

#include "files/compensation/FileCompensationHostWorker.h"
#include "files/compensation/FileRequireWorker.h"
#include "files/distribute/PieceHeader.h"
#include "files/receive/FileContentCheck.h"
#include "files/receive/FileRecorder.h"
#include "files/stock/FileStock.h"
#include "net/wire/DistributeCommands.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

quint32 packetsOf(quint64 bytes)
{
    return quint32((bytes + PieceHeader::PieceSize - 1) / PieceHeader::PieceSize);
}

QByteArray bytesOf(const uint8_t *data, int size)
{
    return QByteArray(reinterpret_cast<const char *>(data), size);
}

// A stock with nothing received: every bit clear, no bytes, the search stretch the whole file.
void emptyStock(FileStock &stock)
{
    stock.clearBits();
    stock.setReceivedBytes(0);
    stock.setFirstMissing(1);
    stock.setEndMarker(stock.pieceCount());
}

qint64 systemFreeSpace(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The prefix length of the system's address entry holding this address; -1 when none does.
int prefixLengthOf(const QString &local)
{
    const QHostAddress address(local);
    for (const QNetworkInterface &card : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : card.addressEntries()) {
            if (entry.ip().isEqual(address, QHostAddress::TolerantConversion))
                return entry.prefixLength();
        }
    }
    return -1;
}

} // namespace

bool FileReceiveHelper::isSessionPeer(const QString &peer, const QString &linkLocal, int prefixLength)
{
    bool ok = false;
    const quint32 p = QHostAddress(peer).toIPv4Address(&ok);
    bool localOk = false;
    const quint32 l = QHostAddress(linkLocal).toIPv4Address(&localOk);
    if (!ok || !localOk || p == 0 || p == 0xFFFFFFFFu || (p >> 28) == 0xE)
        return false;
    // A session on one machine runs over loopback: its peers are loopback addresses (the central
    // and the seats share one); on a network loopback is the seat itself.
    const bool peerLoopback = (p >> 24) == 127;
    const bool linkLoopback = (l >> 24) == 127;
    if (peerLoopback || linkLoopback)
        return peerLoopback && linkLoopback;
    if (p == l)
        return false;
    if (prefixLength < 1 || prefixLength > 32)
        return false;
    const quint32 mask = prefixLength == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength);
    if ((p & mask) != (l & mask))
        return false;
    // The network's own address and its broadcast address name no peer.
    return prefixLength >= 31 || ((p & ~mask) != 0 && (p & ~mask) != ~mask);
}

void FileReceiveHelper::setReportBudget(LinkClock clock, int burst, int perSecond)
{
    m_reportClock = std::move(clock);
    m_reportBurst = qMax(1, burst);
    m_reportsPerSecond = qMax(1, perSecond);
    m_reportTokens = m_reportBurst;
    m_reportRefilledAt = -1;
}

bool FileReceiveHelper::takeReport()
{
    if (!m_reportClock)
        m_reportClock = monotonicLinkClock();
    const qint64 t = m_reportClock();
    if (m_reportRefilledAt >= 0 && t > m_reportRefilledAt)
        m_reportTokens = qMin<double>(m_reportBurst,
                                      m_reportTokens + double(t - m_reportRefilledAt) * m_reportsPerSecond / 1000.0);
    m_reportRefilledAt = t;
    if (m_reportTokens < 1.0)
        return false;
    m_reportTokens -= 1.0;
    return true;
}

const QStringList &FileReceiveHelper::folderNames()
{
    static const QStringList names{QStringLiteral("Default"), QStringLiteral("Responder"), QStringLiteral("Vote"),
                                   QStringLiteral("TrueOrFalse")};
    return names;
}

FileReceiveHelper::FileReceiveHelper(SeatLinkWorker *linkWorker, TransUdper *udper, const QString &rootFolder,
                                     const QString &progressFolderName, QObject *parent)
    : QObject(parent),
      m_linkWorker(linkWorker),
      m_udper(udper),
      m_rootFolder(rootFolder),
      m_progressFolderName(progressFolderName),
      m_folder(folderNames().first())
{
    m_progressSave.setInterval(ProgressSaveMs);
    connect(&m_progressSave, &QTimer::timeout, this, &FileReceiveHelper::saveAllProgress);
}

FileReceiveHelper::~FileReceiveHelper()
{
    stopCompensationHost();
    toEnd();
}

void FileReceiveHelper::setMulticastAddress(const QString &group)
{
    m_group = group;
}

void FileReceiveHelper::setFolder(const QString &name)
{
    // The folder becomes part of a path: only the fixed names are taken.
    if (folderNames().contains(name))
        m_folder = name;
    else
        qWarning() << "FileReceiveHelper setFolder refused" << name.left(64);
}

QString FileReceiveHelper::filePath(const QByteArray &md5, const QByteArray &sha256) const
{
    const QString name = QString::fromLatin1(md5.toHex() + sha256.toHex());
    return QDir::cleanPath(m_rootFolder + QDir::separator() + m_folder + QDir::separator() + name);
}

void FileReceiveHelper::startCompensationHost()
{
    if (m_compensationHost)
        return;
    ++m_runCounter;
    m_compensationHost =
        std::make_unique<FileCompensationHostWorker>(QStringLiteral("0.0.0.0"), quint16(0), &m_receiving);
    connect(m_compensationHost.get(), &FileCompensationHostWorker::launched, this, &FileReceiveHelper::onLaunched,
            Qt::QueuedConnection);
    m_compensationHost->startHost(m_runCounter);
}

void FileReceiveHelper::stopCompensationHost()
{
    if (!m_compensationHost)
        return;
    disconnect(m_compensationHost.get(), nullptr, this, nullptr);
    m_compensationHost->stopHost();
    m_compensationHost.reset();
    m_compensationPort.store(0);
}

void FileReceiveHelper::onLaunched(int runNumber, ushort port)
{
    if (runNumber == m_runCounter && m_compensationHost)
        m_compensationPort.store(port);
}

void FileReceiveHelper::ChangeStage(quint16 stage, quint32 activityNumber, quint16 readyCount)
{
    qDebug() << "FileReceiveHelper ChangeStage header " << stage;
    if (stage != m_stage) {
        // A drain still under way ends here, with what it wrote; its stage's work comes first.
        if (m_recorder && m_recorder->isDraining()) {
            stopRecorder(false);
            leaveMulticast();
        }
        m_readyCount = readyCount;
        m_activityNumber = activityNumber;
        const quint16 from = m_stage;
        if (from == 0 && stage == 1) {
            // The group is joined as the round is announced: the first pass follows the stage
            // change at once, and is heard from its first piece.
            startRecorder();
        } else if (from == 1) {
            if (stage == 2) {
                startRecorder();
            } else if (stage == 3) {
                stopRecorder(false);
                saveAllProgress();
                executeCompensation();
            } else {
                toEnd();
            }
        } else if (from == 2) {
            // What arrived is written before anything else happens: the recorder drains on its
            // own thread, and the new stage's work follows once it is done (leaveMulticast).
            m_stage = stage;
            if (!m_recorder || !stopRecorder(true))
                leaveMulticast();
        } else if (from == 3) {
            toEnd();
        }
        m_stage = stage;
        if (m_stage == 0)
            m_progressSave.stop();
        else if (!m_progressSave.isActive())
            m_progressSave.start();
        emit staged();
    }
    qDebug() << "ChangeStage 2";
}

void FileReceiveHelper::AppendFile(quint32 identity, quint64 size, const QByteArray &md5, const QByteArray &sha256,
                                   const QString &name, quint32 activityNumber)
{
    qDebug() << "FileReceiveHelper AppendFile";
    if (m_stage == 0 || activityNumber != m_activityNumber || m_receiving.find(identity) || m_failed.find(identity))
        return;
    if (identity == 0 || md5.size() != WireConst::Md5Size || sha256.size() != WireConst::Sha256Size)
        return;

    const QString path = filePath(md5, sha256);
    const QString folder = QDir::cleanPath(m_rootFolder + QDir::separator() + m_folder);
    QDir().mkpath(folder);
    auto file = std::make_unique<QFile>(path);
    quint8 status = StatusNormal;
    bool earlier = false;
    // A file larger than the disk can take, less a reserve, is refused before anything is made:
    // a central cannot fill the seat's disk, nor make it hold a huge sparse file.
    const qint64 free = (m_freeSpace ? m_freeSpace : systemFreeSpace)(folder);
    const qint64 held = file->exists() ? file->size() : 0;
    if (free >= 0 && (size > quint64(std::numeric_limits<qint64>::max())
                      || qint64(size) - held > free - FreeSpaceReserve)) {
        qWarning() << "FileReceiveHelper file larger than the free space" << identity << size << free;
        status = StatusResizeFailed;
    } else if (file->exists()) {
        // An earlier round of the same content left it; a copy of another size is no copy of it.
        earlier = file->open(QIODevice::ReadWrite);
        if (!earlier)
            status = StatusCreateFailed;
        else if (quint64(file->size()) != size) {
            earlier = false;
            if (!file->resize(qint64(size))) {
                status = StatusResizeFailed;
                file->close();
            }
        }
    } else if (!file->open(QIODevice::ReadWrite)) {
        status = StatusCreateFailed;
    } else if (!file->resize(qint64(size))) {
        status = StatusResizeFailed;
        file->close();
        file->remove();
    }

    const bool stored = status == StatusNormal;
    FileStockManager &store = stored ? m_receiving : m_failed;
    FileStock *stock = store.create(identity, size, file.get());
    if (!stock)
        return;
    stock->folder = folder;
    stock->progressFolderName = m_progressFolderName;
    stock->receivedName = name;
    std::copy(md5.cbegin(), md5.cend(), stock->md5.begin());
    std::copy(sha256.cbegin(), sha256.cend(), stock->sha256.begin());
    m_openFiles[identity] = std::move(file);

    if (stored) {
        if (!earlier) {
            emptyStock(*stock);
            qDebug() << "new fileStock";
            stock->saveProgress();
        } else {
            // Without its progress file nothing of the earlier copy is known to be there.
            if (!stock->loadProgress() || stock->receivedBytes() > size) {
                emptyStock(*stock);
                stock->saveProgress();
            }
        }
    }
    const quint64 received = stored ? stock->receivedBytes() : 0;
    if (stored && received == size) {
        // Reused only once its content is checked; the report follows the check.
        confirmComplete(identity);
    } else {
        const quint32 packets = packetsOf(received);
        qDebug() << "init receivedPacketCount" << packets;
        emit fileProgress(identity, packets, qlonglong(received));
        sendProgress(identity, packets, status);
    }

    if (m_openFiles.size() == size_t(m_readyCount)) {
        if (m_stage == 2 && !m_recorder)
            startRecorder();
        else if (m_stage == 3 && !m_requireWorker && !m_recorder)
            executeCompensation();
    }
}

void FileReceiveHelper::AnswerAsk(const DistributeAskCommand *ask)
{
    m_pendingAsk.clear();
    if (!ask)
        return;
    const size_t n = std::min({ask->identities.size(), ask->firstPieces.size(), ask->lastPieces.size()});
    for (size_t i = 0; i < n; ++i) {
        const PendingAsk entry{ask->identities[i], ask->firstPieces[i], ask->lastPieces[i]};
        if (entry.first == 0 || entry.last < entry.first)
            continue;
        if (m_failed.find(entry.identity))
            reportFailedStretch(entry.identity, entry.first, entry.last);
        else
            m_pendingAsk.append(entry);
    }
    if (m_pendingAsk.isEmpty())
        return;
    // In the multicast stage the answer waits for the recorder, which first takes what the
    // socket still holds.
    if (m_stage == 2 && m_recorder && m_recorder->isStarted())
        m_recorder->tryFlush(FileRecorder::FlushBacklogMs + 300);
    else
        onFlushCompleted();
}

void FileReceiveHelper::onFlushCompleted()
{
    const QList<PendingAsk> asked = m_pendingAsk;
    m_pendingAsk.clear();
    for (const PendingAsk &entry : asked) {
        FileStock *stock = m_receiving.find(entry.identity);
        if (!stock)
            continue;
        reportStretch(*stock, entry.first, entry.last);
        const quint64 received = stock->receivedBytes();
        const quint32 packets = packetsOf(received);
        if (received == stock->size())
            confirmComplete(entry.identity);
        else
            emit fileProgress(entry.identity, packets, qlonglong(received));
        qDebug() << "onReport" << entry.first << entry.last << "receivedPacketCount" << packets << entry.identity
                 << received;
    }
}

void FileReceiveHelper::reportFailedStretch(quint32 identity, quint32 first, quint32 last)
{
    FileStock *stock = m_failed.find(identity);
    const quint32 pieces = stock ? stock->pieceCount() : 0;
    last = qMin(last, qMax(pieces, first));
    for (quint64 run = first; run <= last; run += WireConst::MaxReportPieces) {
        if (!takeReport()) {
            qWarning() << "FileReceiveHelper ask beyond the report rate" << identity << run << last;
            return;
        }
        auto *report = new DistributeReportCommand;
        report->head.type = WireConst::DistributeReport;
        report->head.number = m_activityNumber;
        report->fileId = identity;
        report->firstPiece = quint32(run);
        report->pieceCount = quint16(qMin<quint64>(WireConst::MaxReportPieces, quint64(last) - run + 1));
        report->bitmap.setBytes(QByteArray());
        send(report);
    }
}

void FileReceiveHelper::reportStretch(FileStock &stock, quint32 first, quint32 last)
{
    // Nothing lies past the file's last piece: an ask beyond it is answered up to it.
    last = qMin(last, qMax(stock.pieceCount(), first));
    for (quint64 run = first; run <= last; run += WireConst::MaxReportPieces) {
        if (!takeReport()) {
            qWarning() << "FileReceiveHelper ask beyond the report rate" << stock.identity() << run << last;
            return;
        }
        const int count = int(qMin<quint64>(WireConst::MaxReportPieces, quint64(last) - run + 1));
        QByteArray bits((count + 7) / 8, '\0');
        for (int k = 0; k < count; ++k) {
            if (stock.testBit(quint32(run + quint64(k))))
                bits[k / 8] = char(quint8(bits[k / 8]) | (0x80 >> (k % 8)));
        }
        auto *report = new DistributeReportCommand;
        report->head.type = WireConst::DistributeReport;
        report->head.number = m_activityNumber;
        report->fileId = stock.identity();
        report->firstPiece = quint32(run);
        report->pieceCount = quint16(count);
        report->bitmap.setBytes(bits);
        send(report);
    }
}

void FileReceiveHelper::sendProgress(quint32 identity, quint32 packetCount, quint8 status)
{
    auto *progress = new DistributeProgressCommand;
    progress->head.type = WireConst::DistributeProgress;
    progress->head.number = m_activityNumber;
    progress->fileId = identity;
    progress->progress = packetCount;
    progress->state = status;
    send(progress);
}

bool FileReceiveHelper::send(BasicCommand *command)
{
    std::unique_ptr<BasicCommand> owned(command);
    if (!m_linkWorker || !command->write())
        return false;
    SeatOutbox &box = m_linkWorker->outbox();
    QElapsedTimer waited;
    waited.start();
    while (!box.post(command)) {
        // The link's sender thread empties a full box; a closed box means no central to tell.
        if (!box.isOpen() || waited.elapsed() > OutboxWaitMs)
            return false;
        QThread::msleep(1);
    }
    owned.release();
    return true;
}

void FileReceiveHelper::startRecorder()
{
    if (m_recorder)
        return;
    m_recorder = std::make_unique<FileRecorder>(m_udper);
    if (m_udper) {
        m_queueDropsAtStart = m_udper->dropCount(TransUdper::DropQueueFull);
        m_kernelDropsAtStart = m_udper->kernelDropCount();
    }
    connect(m_recorder.get(), &FileRecorder::flushCompleted, this, &FileReceiveHelper::onFlushCompleted);
    m_recorder->start(&m_receiving, m_group, m_linkWorker ? m_linkWorker->remoteIp() : QString());
}

bool FileReceiveHelper::stopRecorder(bool drain)
{
    if (!m_recorder)
        return false;
    if (drain && m_recorder->isStarted()) {
        disconnect(m_recorder.get(), nullptr, this, nullptr);
        connect(m_recorder.get(), &FileRecorder::drained, this, &FileReceiveHelper::onRecorderDrained,
                Qt::QueuedConnection);
        m_recorder->stop(true);
        return true;
    }
    disconnect(m_recorder.get(), nullptr, this, nullptr);
    m_recorder->stop(false);
    m_recorder.reset();
    if (m_udper) {
        // What the multicast pass lost on this seat beyond the network: datagrams the kernel
        // dropped for a full socket buffer, and pieces the full queue to the recorder dropped.
        const qint64 kernel = m_udper->kernelDropCount();
        qInfo().noquote() << "multicast drops queue"
                          << (m_udper->dropCount(TransUdper::DropQueueFull) - m_queueDropsAtStart) << "kernel"
                          << (kernel >= 0 && m_kernelDropsAtStart >= 0 ? kernel - m_kernelDropsAtStart : -1)
                          << "buffer" << m_udper->receiveBufferBytes();
    }
    return false;
}

void FileReceiveHelper::onRecorderDrained()
{
    if (!m_recorder || !m_recorder->isDraining())
        return;
    stopRecorder(false);
    leaveMulticast();
}

void FileReceiveHelper::leaveMulticast()
{
    saveAllProgress();
    if (m_stage == 3)
        executeCompensation();
    else if (m_stage == 0)
        toEnd();
}

void FileReceiveHelper::executeCompensation()
{
    qDebug() << "executeCompensation";
    m_restartCompensation = false;
    m_requireWorker = std::make_unique<FileRequireWorker>(this);
    m_requireWorker->loadTasks(&m_receiving);
    connect(m_requireWorker.get(), &QThread::finished, this, &FileReceiveHelper::onRequireFinished);
    const int state = m_requireWorker->begin();
    if (state == -1) {
        qDebug() << "requirePeer";
        requirePeer();
    } else if (state == 0) {
        endCompensation();
    }
}

void FileReceiveHelper::endCompensation()
{
    if (!m_requireWorker)
        return;
    disconnect(m_requireWorker.get(), nullptr, this, nullptr);
    m_requireWorker->stop();
    m_requireWorker.reset();
}

void FileReceiveHelper::requirePeer()
{
    if (!m_requireWorker)
        return;
    auto *need = new DistributeFileCommand;
    need->head.type = WireConst::DistributeNeed;
    need->head.number = m_activityNumber;
    for (quint32 identity : m_requireWorker->pendingIdentities()) {
        qDebug() << "requirePeer append" << identity;
        need->fileIds.push_back(identity);
    }
    send(need);
}

void FileReceiveHelper::AssignPeer(quint32 identity, const QString &address, quint16 port)
{
    qDebug() << "AssignPeer" << port;
    if (port == 0 || m_failed.find(identity) || !m_requireWorker)
        return;
    const QString local = m_linkWorker ? m_linkWorker->localAddress() : QString();
    if (!isSessionPeer(address, local, prefixLengthOf(local))) {
        // Never a fetch from the seat itself, its loopback, a group or another network.
        if (!m_refusedPeers.contains(address) && m_refusedPeers.size() < 64) {
            m_refusedPeers.insert(address);
            qWarning() << "FileReceiveHelper peer outside the session's network ignored" << address.left(64);
        }
        return;
    }
    // The central names itself last in every plan. On one machine every peer has its address, so
    // there the plans are not told apart, and only a dropped link takes a peer off the list.
    const QHostAddress central(m_linkWorker ? m_linkWorker->remoteIp() : QString());
    const bool endsPlan = !central.isLoopback() && central.isEqual(QHostAddress(address), QHostAddress::TolerantConversion);
    m_requireWorker->assignPeer(identity, address, port, true, endsPlan);
}

void FileReceiveHelper::onRequireFinished()
{
    if (!m_requireWorker)
        return;
    for (uint identity : m_requireWorker->takeCompleted())
        m_complete.insert(identity);
    if (m_restartCompensation) {
        endCompensation();
        executeCompensation();
        return;
    }
    const int state = m_requireWorker->state();
    if (state == -1)
        requirePeer();
    else if (state == 0)
        endCompensation();
}

void FileReceiveHelper::requireProgress(uint identity, uint packetCount, qlonglong currentSize)
{
    FileStock *stock = m_receiving.find(identity);
    if (stock && currentSize >= 0 && quint64(currentSize) == stock->size()) {
        // A fetch that completes a file has checked its digests already; a stock that was
        // whole before compensation began is checked here.
        if (m_requireWorker && m_requireWorker->completed().contains(identity)) {
            m_complete.insert(identity);
            reportComplete(*stock);
        } else {
            confirmComplete(identity);
        }
        return;
    }
    emit fileProgress(identity, packetCount, currentSize);
    sendProgress(identity, packetCount, StatusNormal);
}

void FileReceiveHelper::confirmComplete(quint32 identity)
{
    FileStock *stock = m_receiving.find(identity);
    if (!stock)
        return;
    if (m_complete.contains(identity)) {
        reportComplete(*stock);
        return;
    }
    if (m_checks.count(identity))
        return;
    auto check = std::make_unique<FileContentCheck>(stock, bytesOf(stock->md5.data(), 16),
                                                    bytesOf(stock->sha256.data(), 32));
    connect(check.get(), &QThread::finished, this, &FileReceiveHelper::onContentChecked);
    check->start(QThread::LowPriority);
    m_checks[identity] = std::move(check);
}

void FileReceiveHelper::onContentChecked()
{
    auto *done = qobject_cast<FileContentCheck *>(sender());
    if (!done)
        return;
    const auto it = m_checks.find(done->identity());
    if (it == m_checks.end() || it->second.get() != done)
        return;
    std::unique_ptr<FileContentCheck> check = std::move(it->second);
    m_checks.erase(it);
    check->join();
    FileStock *stock = m_receiving.find(check->identity());
    if (!stock)
        return;
    if (check->matches()) {
        m_complete.insert(stock->identity());
        stock->saveProgress();
        reportComplete(*stock);
        return;
    }
    qWarning() << "FileReceiveHelper content mismatch" << stock->identity();
    clearStock(*stock);
    emit fileProgress(stock->identity(), 0, 0);
    sendProgress(stock->identity(), 0, StatusNormal);
    // Fetched again: the multicast stage records it anew, compensation asks for peers anew (once
    // the recorder has drained, when it still does).
    if (m_stage == 3 && !m_recorder) {
        if (m_requireWorker && m_requireWorker->isFetching()) {
            m_restartCompensation = true;
        } else {
            endCompensation();
            executeCompensation();
        }
    }
}

void FileReceiveHelper::reportComplete(FileStock &stock)
{
    emit fileProgress(stock.identity(), stock.pieceCount(), qlonglong(stock.size()));
    sendProgress(stock.identity(), stock.pieceCount(), StatusNormal);
}

void FileReceiveHelper::clearStock(FileStock &stock)
{
    emptyStock(stock);
    stock.saveProgress();
}

void FileReceiveHelper::cancelChecks()
{
    for (auto &entry : m_checks) {
        disconnect(entry.second.get(), nullptr, this, nullptr);
        entry.second->cancel();
    }
    m_checks.clear();
}

void FileReceiveHelper::saveAllProgress()
{
    for (quint32 identity : m_receiving.identities()) {
        if (FileStock *stock = m_receiving.find(identity))
            stock->saveProgress();
    }
}

void FileReceiveHelper::toEnd()
{
    qDebug() << "toEnd";
    m_progressSave.stop();
    stopRecorder(false);
    endCompensation();
    cancelChecks();
    saveAllProgress();
    m_complete.clear();
    m_pendingAsk.clear();
    m_restartCompensation = false;
    m_receiving.closeAll();
    m_failed.closeAll();
    for (auto &entry : m_openFiles) {
        entry.second->close();
        // A stock that another seat is still reading outlives the round until it is released,
        // and names its file through this handle until then.
        if (m_receiving.find(entry.first) || m_failed.find(entry.first))
            m_retiredFiles.push_back(std::move(entry.second));
    }
    m_openFiles.clear();
}
