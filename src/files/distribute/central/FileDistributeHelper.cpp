#include "files/distribute/central/FileDistributeHelper.h"

#include "files/distribute/central/DistributeFile_VModel.h"
#include "files/distribute/central/DistributeItem_VModel.h"
#include "files/distribute/central/ICentralStocks.h"
#include "files/distribute/central/IDistributeIssuer.h"
#include "files/distribute/central/IDistributeSeat.h"
#include "files/distribute/central/IPeerExchange.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/boxes/ContextChannel.h"
#include "net/link/SeatHostWorker.h"
#include "net/udp/MulticastAddress.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

FileDistributeHelper::FileDistributeHelper(SeatHostWorker *seatHost, std::unique_ptr<IDistributeIssuer> issuer,
                                           std::unique_ptr<IPeerExchange> peers,
                                           std::unique_ptr<ICentralStocks> stocks, QObject *parent)
    : QObject(parent),
      m_stocks(std::move(stocks)),
      m_issuer(std::move(issuer)),
      m_seatHost(seatHost),
      m_peers(std::move(peers))
{
    m_askTimer.setSingleShot(true);
    m_askTimer.setInterval(AskMs);
    connect(&m_askTimer, &QTimer::timeout, this, &FileDistributeHelper::onDistributeAsked);
    m_prepareTimer.setSingleShot(true);
    m_prepareTimer.setInterval(PrepareMs);
    connect(&m_prepareTimer, &QTimer::timeout, this, &FileDistributeHelper::onFilePrepared);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return started->elapsed(); };
}

FileDistributeHelper::~FileDistributeHelper()
{
    end();
    m_stocks.reset();
    m_issuer.reset();
    m_peers.reset();
}

qint64 FileDistributeHelper::now() const
{
    return m_clock();
}

// ---- start-up and identities ----

void FileDistributeHelper::makeMulticastAddress()
{
    uint8_t bytes[4] = {};
    randomMulticastAddress(bytes);
    m_group = multicastAddressText(bytes);
}

void FileDistributeHelper::startCompensationHost()
{
    if (m_stocks)
        m_stocks->startHost();
}

quint16 FileDistributeHelper::compensationPort() const
{
    return m_stocks ? m_stocks->port() : 0;
}

uint FileDistributeHelper::nextIdentity()
{
    QRandomGenerator *random = QRandomGenerator::global();
    if (m_lastIdentity == 0) {
        m_lastIdentity = 1 + random->bounded(32768u);
        return m_lastIdentity;
    }
    if (m_lastIdentity >= IdentityWrap)
        m_lastIdentity = 0;
    m_lastIdentity = m_lastIdentity + 1 + random->bounded(10u);
    return m_lastIdentity;
}

void FileDistributeHelper::appendFile(DistributeFile_VModel *file)
{
    if (file)
        m_files[file->identity()] = file;
}

void FileDistributeHelper::appendSeat(IDistributeSeat *tile)
{
    if (!tile)
        return;
    const quint16 seat = tile->seatPosition().seatValue();
    m_seats[seat] = tile;
    m_completion[seat] = false;
}

void FileDistributeHelper::clearSeatItems(const QList<IDistributeSeat *> &tiles)
{
    for (IDistributeSeat *tile : tiles) {
        tile->clearProgressRows();
        tile->progressRowsChanged();
    }
}

// ---- commands ----

void FileDistributeHelper::postStage(quint16 count, quint16 stage)
{
    for (const auto &entry : m_seats) {
        auto *command = new DistributeStageCommand;
        command->head.type = WireConst::DistributeStage;
        command->head.number = m_sessionId;
        command->count = count;
        command->stage = stage;
        if (!command->write()) {
            delete command;
            continue;
        }
        entry.second->roundQueue().postStage(command);
    }
}

void FileDistributeHelper::postAttribute(DistributeFile_VModel *file)
{
    const QByteArray name = file->fileName().toUtf8();
    for (const auto &entry : m_seats) {
        auto *command = new DistributeAttributeCommand;
        command->head.type = WireConst::DistributeAttribute;
        command->head.number = m_sessionId;
        command->fileId = file->identity();
        command->size = quint64(file->totalSize());
        std::copy(file->md5().begin(), file->md5().end(), command->hashes.begin());
        std::copy(file->sha256().begin(), file->sha256().end(), command->hashes.begin() + WireConst::Md5Size);
        command->fileName.setBytes(name);
        if (!command->write()) {
            qWarning() << "distribution attribute not encoded" << file->identity();
            delete command;
            continue;
        }
        entry.second->roundQueue().postAttribute(command);
    }
}

// ---- round ----

bool FileDistributeHelper::allHashed() const
{
    return std::all_of(m_files.begin(), m_files.end(),
                       [](const auto &entry) { return entry.second->hashFinished(); });
}

int FileDistributeHelper::readyCount() const
{
    return int(std::count_if(m_files.begin(), m_files.end(),
                             [](const auto &entry) { return entry.second->hashReady(); }));
}

void FileDistributeHelper::begin()
{
    if (m_stage != 0)
        return;
    m_recheck = false;
    m_stage = 1;
    m_compensationPending = false;
    m_silentRows.clear();
    m_lastHeard.clear();

    QList<IDistributeSeat *> tiles;
    for (const auto &entry : m_seats)
        tiles << entry.second;
    clearSeatItems(tiles);
    std::map<quint32, int> pieceTotals;
    qlonglong totalPieces = 0;
    for (const auto &file : m_files) {
        pieceTotals[file.first] = int(file.second->issueStockCount());
        totalPieces += file.second->issueStockCount();
    }
    for (IDistributeSeat *tile : tiles) {
        for (const auto &file : m_files) {
            auto *item = new DistributeItem_VModel;
            item->setIdentity(file.first);
            item->setOrder(file.second->order());
            item->setTotalCount(file.second->issueStockCount());
            item->setReported(false);
            item->setReceiveError(false);
            item->setReceivedCount(0);
            tile->insertProgressRow(file.first, item);
        }
        tile->askLinkNumber = 0;
        tile->askOutstanding = 0;
        tile->setProgressTotal(totalPieces);
        tile->setProgressReceived(0);
        // A seat away or not linked as the round begins holds none of its files: its rows start
        // failed and open again once it links and reports, as rows failed for silence do.
        if (!tile->seatOnline() || tile->linkContext().channelId() == 0)
            markRowsFailed(tile);
        tile->progressRowsChanged();
    }

    postStage(0, 1);
    const int running = m_seatHost ? m_seatHost->vorelindNumber() : int(m_sessionId);
    for (IDistributeSeat *tile : tiles) {
        tile->linkContext().beginDistribute(running, pieceTotals);
        if (m_peers)
            m_peers->addSeat(tile->seatPosition(), &tile->linkContext(), &tile->directQueue());
    }
    if (m_peers) {
        m_peers->setHost(m_sessionId, m_stocks ? m_stocks->port() : 0);
        m_peers->start();
    }

    for (const auto &entry : m_files) {
        DistributeFile_VModel *file = entry.second;
        file->setCompletedCount(0);
        file->setOutcome(0, 0);
        file->setTargetCount(int(m_seats.size()));
        file->setIssueMulticastCount(0);
        file->setIssueSkiped(false);
        file->setFileException(file->hashFinished() && !file->hashReady());
        if (m_stocks && !m_stocks->createComplete(entry.first, quint64(file->totalSize()), file->sourceFile()))
            qWarning() << "distribution stock not created" << entry.first;
        if (!file->hashFinished())
            connect(file, &DistributeFile_VModel::hashEnded, this, &FileDistributeHelper::onFileHashed,
                    Qt::UniqueConnection);
        if (file->hashReady()) {
            if (m_stocks)
                m_stocks->setHashes(entry.first, file->md5(), file->sha256());
            postAttribute(file);
        }
    }
    if (allHashed())
        m_prepareTimer.start();
}

void FileDistributeHelper::onFileHashed()
{
    auto *file = qobject_cast<DistributeFile_VModel *>(sender());
    if (!file || m_stage != 1)
        return;
    const auto found = m_files.find(file->identity());
    if (found == m_files.end() || found->second != file)
        return;
    if (file->hashReady()) {
        postAttribute(file);
        if (m_stocks)
            m_stocks->setHashes(file->identity(), file->md5(), file->sha256());
    }
    if (!allHashed())
        return;
    if (m_compensationPending)
        enterCompensation();
    else
        m_prepareTimer.start();
}

void FileDistributeHelper::onFilePrepared()
{
    if (m_stage != 1)
        return;
    m_prepareTimer.stop();
    std::vector<DistributeFile_VModel *> files;
    for (const auto &entry : m_files)
        files.push_back(entry.second);
    std::stable_sort(files.begin(), files.end(),
                     [](const DistributeFile_VModel *a, const DistributeFile_VModel *b) { return a->order() < b->order(); });
    if (files.empty()) {
        enterCompensation();
        return;
    }
    const int ready = readyCount();
    bool added = false;
    for (DistributeFile_VModel *file : files) {
        const uint half = file->issueStockCount() / 2;
        int deficient = 0;
        for (const auto &seat : m_seats) {
            IDistributeSeat *tile = seat.second;
            const DistributeItem_VModel *row = tile->progressRow(file->identity());
            if (tile->seatOnline() && row && row->reported() && !row->receiveError() && row->receivedCount() < half)
                ++deficient;
        }
        qDebug() << "deficiencyCount" << deficient;
        if (deficient < DeficiencyThreshold || !m_issuer) {
            file->setIssueSkiped(true);
            continue;
        }
        if (m_issuer->addFile(file->sourceFile(), file->identity()))
            added = true;
        else
            file->setIssueSkiped(true);
    }
    if (!added) {
        enterCompensation();
        return;
    }
    if (!m_issuer->setup(m_localAddress, m_group, IssuePort)) {
        // Without a sending address there is nothing to multicast from: the seats fetch it all.
        qWarning() << "distribution issue not set up" << m_localAddress << m_group;
        m_issuer->end();
        for (DistributeFile_VModel *file : files)
            file->setIssueSkiped(true);
        enterCompensation();
        return;
    }
    m_stage = 2;
    postStage(quint16(ready), 2);
    connectIssuer();
    m_issuer->begin();
}

void FileDistributeHelper::connectIssuer()
{
    if (m_issuerConnected || !m_issuer)
        return;
    QObject *source = m_issuer->signaller();
    connect(source, SIGNAL(progress(uint,long)), this, SLOT(onDistributeProgress(uint,long)), Qt::QueuedConnection);
    connect(source, SIGNAL(finished()), this, SLOT(onDistributeFinished()), Qt::QueuedConnection);
    m_issuerConnected = true;
}

void FileDistributeHelper::disconnectIssuer()
{
    if (!m_issuerConnected)
        return;
    QObject *source = m_issuer->signaller();
    disconnect(source, SIGNAL(progress(uint,long)), this, SLOT(onDistributeProgress(uint,long)));
    disconnect(source, SIGNAL(finished()), this, SLOT(onDistributeFinished()));
    m_issuerConnected = false;
}

void FileDistributeHelper::onDistributeProgress(uint identity, long packetCount)
{
    const auto found = m_files.find(identity);
    if (m_stage == 0 || found == m_files.end())
        return;
    if (packetCount < 0)
        found->second->setFileException(true);
    else
        found->second->setIssueMulticastCount(uint(packetCount));
}

void FileDistributeHelper::onDistributeFinished()
{
    if (m_stage != 2)
        return;
    const std::vector<IDistributeIssuer::PassFile> pass = m_issuer->passFiles();
    if (pass.empty()) {
        disconnectIssuer();
        m_issuer->end();
        enterCompensation();
        return;
    }
    std::vector<quint32> identities, firsts, lasts;
    for (const IDistributeIssuer::PassFile &entry : pass) {
        const auto found = m_files.find(entry.identity);
        if (found == m_files.end() || entry.failed || entry.last == 0 || entry.last < entry.first)
            continue;
        identities.push_back(entry.identity);
        firsts.push_back(entry.first);
        lasts.push_back(entry.last);
        m_askedFiles.insert(entry.identity);
        found->second->askFirst = entry.first;
        found->second->askLast = entry.last;
    }
    m_awaitedSeats.clear();
    m_coveredFiles.clear();
    if (!identities.empty()) {
        for (const auto &seat : m_seats) {
            IDistributeSeat *tile = seat.second;
            auto *ask = new DistributeAskCommand;
            ask->head.type = WireConst::DistributeAsk;
            ask->head.number = m_sessionId;
            ask->identities = identities;
            ask->firstPieces = firsts;
            ask->lastPieces = lasts;
            if (!ask->write()) {
                delete ask;
                continue;
            }
            const int link = tile->directQueue().postLinked(ask);
            if (link <= 0) {
                delete ask;
                continue;
            }
            tile->askLinkNumber = link;
            tile->askOutstanding = int(identities.size());
            m_awaitedSeats.insert(seat.first);
        }
    }
    if (m_awaitedSeats.empty()) {
        m_askedFiles.clear();
        m_issuer->proceed();
        return;
    }
    m_askTimer.start();
}

void FileDistributeHelper::askDone()
{
    m_askTimer.stop();
    reportPassLoss();
    m_askedFiles.clear();
    m_awaitedSeats.clear();
    m_coveredFiles.clear();
    if (m_issuer)
        m_issuer->proceed();
}

void FileDistributeHelper::reportPassLoss()
{
    if (!m_issuer)
        return;
    // The share of the pass each seat that answered for every file lost. A seat that holds none
    // of the pass does not hear the group at all (or cannot store the files): its answer says
    // nothing about the pace.
    int seats = 0;
    double worst = -1;
    for (const auto &c : m_coveredFiles) {
        if (c.second.size() != m_askedFiles.size())
            continue;
        const auto tile = m_seats.find(c.first);
        if (tile == m_seats.end())
            continue;
        qint64 asked = 0;
        qint64 held = 0;
        for (quint32 identity : m_askedFiles) {
            const DistributeFile_VModel *file = m_files.at(identity);
            asked += qint64(file->askLast) - file->askFirst + 1;
            held += tile->second->linkContext().fileHeldIn(identity, file->askFirst, file->askLast);
        }
        if (asked <= 0 || held == 0)
            continue;
        ++seats;
        worst = std::max(worst, 1.0 - double(held) / double(asked));
    }
    m_issuer->passReported(seats, worst);
}

void FileDistributeHelper::handleReport(IDistributeSeat *tile, BasicCommand *command)
{
    auto *report = dynamic_cast<DistributeReportCommand *>(command);
    if (m_stage != 2 || !tile || !report)
        return;
    const quint16 seat = tile->seatPosition().seatValue();
    if (!m_awaitedSeats.count(seat) || command->linkNumber != tile->askLinkNumber
        || !m_askedFiles.count(report->fileId))
        return;
    std::set<quint32> &covered = m_coveredFiles[seat];
    if (covered.count(report->fileId))
        return;
    const DistributeFile_VModel *file = m_files.at(report->fileId);
    int first = 0;
    int last = 0;
    if (!tile->linkContext().fileRun(report->fileId, first, last))
        return;
    // A run that grew from nothing starts at piece 1 (the context keeps 0 as its first piece then).
    const quint32 runFirst = first < 1 ? 1u : quint32(first);
    if (last < 1 || runFirst > file->askFirst || quint32(last) < file->askLast)
        return;
    covered.insert(report->fileId);
    if (--tile->askOutstanding > 0)
        return;
    m_awaitedSeats.erase(seat);
    if (m_awaitedSeats.empty())
        askDone();
}

void FileDistributeHelper::seatOffline(IDistributeSeat *tile, BasicCommand *command)
{
    // While seats repair: a seat that goes away may be the last one the round waits for, when
    // seats that go away count as done; the next check looks again.
    if (m_stage == 3) {
        m_recheck = true;
        return;
    }
    if (m_stage != 2 || !tile || !command)
        return;
    const quint16 seat = tile->seatPosition().seatValue();
    if (!m_awaitedSeats.count(seat) || command->linkNumber != tile->askLinkNumber)
        return;
    m_awaitedSeats.erase(seat);
    if (m_awaitedSeats.empty())
        askDone();
}

void FileDistributeHelper::onDistributeAsked()
{
    if (m_stage != 2)
        return;
    askDone();
}

void FileDistributeHelper::enterCompensation()
{
    if (m_stage != 1 && m_stage != 2)
        return;
    m_recheck = true;
    m_stage = 3;
    m_compensationPending = false;
    const int ready = readyCount();
    if (m_stocks && !m_stocksConnected) {
        connect(m_stocks->signaller(), SIGNAL(fileError(uint)), this, SLOT(onCompensationError(uint)),
                Qt::QueuedConnection);
        m_stocksConnected = true;
    }
    postStage(quint16(ready), 3);
    const qint64 at = now();
    for (const auto &seat : m_seats)
        m_lastHeard[seat.first] = at;
    emit compensationEntered();
}

void FileDistributeHelper::finishIssue()
{
    if (m_stage != 1 && m_stage != 2)
        return;
    m_prepareTimer.stop();
    if (!allHashed()) {
        m_compensationPending = true;
        return;
    }
    if (m_stage == 2) {
        disconnectIssuer();
        m_askTimer.stop();
        m_askedFiles.clear();
        m_awaitedSeats.clear();
        m_coveredFiles.clear();
        m_issuer->end();
    }
    enterCompensation();
}

void FileDistributeHelper::onCompensationError(uint identity)
{
    qWarning() << "onCompensationError" << identity;
    const auto found = m_files.find(identity);
    if (m_stage == 0 || found == m_files.end())
        return;
    found->second->setFileException(true);
    m_recheck = true;
}

// ---- progress ----

void FileDistributeHelper::updateSeat(IDistributeSeat *tile, bool *progressed, bool *newlyReported)
{
    if (m_stage == 0 || !tile)
        return;
    const quint16 seat = tile->seatPosition().seatValue();
    const auto own = m_seats.find(seat);
    if (own == m_seats.end() || own->second != tile)
        return;
    bool heard = false;
    // A seat counts as complete only when it holds every file of the round, none of them missing.
    bool complete = !m_files.empty();
    qlonglong received = 0;
    for (const auto &entry : m_files) {
        DistributeItem_VModel *row = tile->progressRow(entry.first);
        if (!row) {
            complete = false;
            continue;
        }
        const bool wasComplete = row->complete();
        std::pair<qint32, qint32> value;
        while (tile->linkContext().takeFileReport(entry.first, value)) {
            heard = true;
            if (value.first < -255) {
                row->setReported(false);
                row->setReceivedCount(0);
                row->setReceiveError(false);
                m_silentRows.erase({seat, entry.first});
                continue;
            }
            *progressed = true;
            if (!row->reported()) {
                *newlyReported = true;
                row->setReported(true);
            }
            if (value.first < 0) {
                m_silentRows.erase({seat, entry.first});
                row->setReceiveError(true);
                row->setReceivedCount(0);
            } else {
                qDebug() << "file ReceivedCount" << value.first << "row" << int(tile->seatPosition().row) << "column"
                         << int(tile->seatPosition().column);
                row->setReceivedCount(uint(value.first));
                // The seat speaks again: a row failed for its silence is open once more.
                if (m_silentRows.erase({seat, entry.first}))
                    row->setReceiveError(false);
            }
        }
        const bool isComplete = row->complete();
        if (isComplete != wasComplete)
            entry.second->setCompletedCount(entry.second->completedCount() + (isComplete ? 1 : -1));
        complete = complete && isComplete;
        received += row->receivedCount();
    }
    if (heard) {
        m_lastHeard[seat] = now();
        tile->setProgressReceived(received);
    }
    bool &entry = m_completion[seat];
    if (entry != complete) {
        entry = complete;
        m_completedCount += complete ? 1 : -1;
        emit completedCountChanged(m_completedCount);
    }
}

bool FileDistributeHelper::everyOnlineSeatReported() const
{
    for (const auto &seat : m_seats) {
        IDistributeSeat *tile = seat.second;
        if (!tile->seatOnline())
            continue;
        for (const auto &entry : m_files) {
            const DistributeItem_VModel *row = tile->progressRow(entry.first);
            if (!row || !row->reported())
                return false;
        }
    }
    return true;
}

bool FileDistributeHelper::everyPairDone() const
{
    for (const auto &seat : m_seats) {
        IDistributeSeat *tile = seat.second;
        const bool offlineDone = !tile->seatOnline() && m_offLineToFinish;
        for (const auto &entry : m_files) {
            const DistributeItem_VModel *row = tile->progressRow(entry.first);
            const bool done = offlineDone || entry.second->fileException()
                              || (row && (row->complete() || row->receiveError()));
            if (!done)
                return false;
        }
    }
    return true;
}

void FileDistributeHelper::markSilentSeats()
{
    const qint64 at = now();
    for (const auto &seat : m_seats) {
        if (m_completion[seat.first])
            continue;
        const auto heard = m_lastHeard.find(seat.first);
        if (heard != m_lastHeard.end() && at - heard->second < m_silenceLimitMs)
            continue;
        IDistributeSeat *tile = seat.second;
        if (markRowsFailed(tile)) {
            qWarning() << "distribution seat silent, its files failed: row" << int(tile->seatPosition().row) << "column"
                       << int(tile->seatPosition().column);
            m_recheck = true;
        }
    }
}

bool FileDistributeHelper::markRowsFailed(IDistributeSeat *tile)
{
    const quint16 seat = tile->seatPosition().seatValue();
    bool marked = false;
    for (const auto &entry : m_files) {
        DistributeItem_VModel *row = tile->progressRow(entry.first);
        if (!row || row->complete() || row->receiveError() || entry.second->fileException())
            continue;
        row->setReceiveError(true);
        m_silentRows.insert({seat, entry.first});
        marked = true;
    }
    return marked;
}

void FileDistributeHelper::settleOutcome()
{
    for (const auto &entry : m_files) {
        int failed = 0;
        int offline = 0;
        for (const auto &seat : m_seats) {
            IDistributeSeat *tile = seat.second;
            DistributeItem_VModel *row = tile->progressRow(entry.first);
            if (row && row->complete())
                continue;
            if (!tile->seatOnline()) {
                ++offline;
                continue;
            }
            // A linked seat without the file failed, whether it said so, fell silent, came short
            // or never answered.
            ++failed;
            if (row && !row->receiveError())
                row->setReceiveError(true);
        }
        entry.second->setOutcome(failed, offline);
    }
}

void FileDistributeHelper::checkCompleted(bool force, bool newlyReported, bool progressed)
{
    if (m_stage == 1 && newlyReported && allHashed() && everyOnlineSeatReported()) {
        onFilePrepared();
        return;
    }
    if (m_stage != 3)
        return;
    markSilentSeats();
    if (!m_checkToFinish || !(m_recheck || progressed || force))
        return;
    m_recheck = false;
    if (!everyPairDone())
        return;
    qDebug() << "fileAllOk";
    end();
    emit checkToFinished();
}

void FileDistributeHelper::end()
{
    qDebug() << "FileDistributeHelper end a";
    if (m_stage == 0)
        return;
    qDebug() << "FileDistributeHelper end b";
    m_stage = 0;
    disconnectIssuer();
    if (m_stocksConnected) {
        disconnect(m_stocks->signaller(), SIGNAL(fileError(uint)), this, SLOT(onCompensationError(uint)));
        m_stocksConnected = false;
    }
    for (const auto &entry : m_files)
        disconnect(entry.second, &DistributeFile_VModel::hashEnded, this, &FileDistributeHelper::onFileHashed);
    m_prepareTimer.stop();
    m_askTimer.stop();
    m_askedFiles.clear();
    m_awaitedSeats.clear();
    m_coveredFiles.clear();
    m_compensationPending = false;
    settleOutcome();
    postStage(0, 0);
    qDebug() << "FileDistributeHelper end c";
    if (m_peers) {
        m_peers->stop();
        m_peers->clear();
    }
    for (const auto &seat : m_seats)
        seat.second->linkContext().endDistribute();
    if (m_issuer)
        m_issuer->end();
    if (m_stocks)
        m_stocks->closeAll();
    m_seats.clear();
    m_files.clear();
    m_completion.clear();
    m_lastHeard.clear();
    m_silentRows.clear();
    m_completedCount = 0;
}
