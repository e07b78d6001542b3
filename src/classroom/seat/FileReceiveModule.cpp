#include "classroom/seat/FileReceiveModule.h"

#include "classroom/seat/ReceivedFileName.h"
#include "classroom/seat/SeatAgentService.h"
#include "core/MenuConsolePart.h"
#include "core/StorageGlobal.h"
#include "files/receive/FileReceiveHelper.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/WireConst.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QSet>

#include <algorithm>

namespace {

qint64 piecesOf(qint64 bytes)
{
    return (bytes + FileReceiveModule::PieceSize - 1) / FileReceiveModule::PieceSize;
}

const QVector<int> ProgressRoles{int(FileReceive_VModel::FileReceiveType::currentSize),
                                 int(FileReceive_VModel::FileReceiveType::receivedCount)};

} // namespace

FileReceiveModule::FileReceiveModule(FileReceiveHelper *helper, QObject *parent)
    : QThread(parent),
      m_helper(helper),
      m_model(std::make_unique<GeneralListModel<FileReceive_VModel>>(&m_shownRows, "FileReceiveType"))
{
    m_actions.setRowChanged([this](const FileReceive_VModel *row) { rowChanged(row); });
}

FileReceiveModule::~FileReceiveModule()
{
    disconnectHelper();
    release(true);
    m_model.reset();
    qDeleteAll(m_allRows);
}

// ---- services ----

FileReceiveModule::ReceivedStock FileReceiveModule::receivedStockOf(const FileStock &stock)
{
    ReceivedStock r;
    r.md5 = QByteArray(reinterpret_cast<const char *>(stock.md5.data()), int(stock.md5.size()));
    r.sha256 = QByteArray(reinterpret_cast<const char *>(stock.sha256.data()), int(stock.sha256.size()));
    r.name = stock.receivedName;
    r.size = qint64(stock.size());
    r.receivedBytes = qint64(stock.receivedBytes());
    r.pieceCount = stock.pieceCount();
    return r;
}

void FileReceiveModule::bindReceiver(Services &s, FileReceiveHelper *helper)
{
    // The receiving store first, then the failed one (files this seat could not store).
    s.findStock = [helper](uint identity) -> std::optional<ReceivedStock> {
        if (!helper)
            return std::nullopt;
        const FileStock *stock = helper->receivingStock().find(identity);
        if (!stock)
            stock = helper->failedStock().find(identity);
        if (!stock)
            return std::nullopt;
        return receivedStockOf(*stock);
    };
    s.stage = [helper] { return helper ? int(helper->stage()) : 0; };
    s.setFolder = [helper](const QString &folder) {
        if (helper)
            helper->setFolder(folder);
    };
}

FileReceiveModule::Services FileReceiveModule::defaultServices(FileReceiveHelper *helper)
{
    Services s;
    StorageGlobal &storage = StorageGlobal::instance();
    s.database = storage.database();
    s.databasePath = storage.databasePath();
    s.receiveDir = storage.receiveContent()->fileReceiveDir();
    s.contentDir = storage.receiveContent()->receiveContentDir();
    bindReceiver(s, helper);
    s.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    s.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The desktop has no share operation.
    s.share = [](const QString &path, const QString &title) { qDebug() << "share" << title << path; };
    return s;
}

void FileReceiveModule::setServices(const Services &services)
{
    m_services = services;
    m_servicesSet = true;
    m_table.setDatabase(services.database, services.databasePath);
    m_actions.setFolders(services.receiveDir, services.contentDir);
    m_actions.setDesktop(services.openUrl, services.share);
}

void FileReceiveModule::resolveServices()
{
    if (!m_servicesSet)
        setServices(defaultServices(m_helper));
}

// ---- loading ----

void FileReceiveModule::initialize()
{
    if (m_fileInitializing || isRunning())
        return;
    resolveServices();
    clearRows();
    setFileInitializing(true);
    m_job = Job::Load;
    m_loaded.clear();
    m_finishedConnection = connect(this, &QThread::finished, this, &FileReceiveModule::onInitFinished);
    start(QThread::InheritPriority);
}

void FileReceiveModule::run()
{
    if (m_job == Job::Load)
        m_loaded = m_table.loadRows(m_fileInitializing);
    else if (m_job == Job::Delete)
        m_actions.runDelete();
}

void FileReceiveModule::onInitFinished()
{
    if (m_job != Job::Load)
        return;
    disconnect(m_finishedConnection);
    m_job = Job::None;
    const QStringList columns = FileReceiveDBModel().columnNames();
    QList<FileReceive_VModel *> loaded;
    for (const QVariantList &values : qAsConst(m_loaded))
        loaded << FileReceiveTable::rowFromValues(columns, values);
    m_loaded.clear();
    m_nextRound = loaded.isEmpty() ? 1 : loaded.first()->round() + 1;
    m_numberCounter = 0;
    for (FileReceive_VModel *row : qAsConst(loaded)) {
        if (!m_nameIndex.value(row->contentKey).contains(row->receivedName()))
            enterName(row);
        m_allRows << row;
    }
    setFileInitializing(false);
    m_model->beginResetModel();
    rebuildShown();
    m_model->endResetModel();
    updateFileCount();
    recomputeChecks();
    if (m_startPending && roundCanStart())
        startProcess();
}

void FileReceiveModule::clearRows()
{
    m_model->beginResetModel();
    m_shownRows.clear();
    qDeleteAll(m_allRows);
    m_allRows.clear();
    m_model->endResetModel();
    m_nameIndex.clear();
    m_roundItems.clear();
    m_lastFound = nullptr;
    updateFileCount();
}

void FileReceiveModule::release(bool quiet)
{
    if (m_job == Job::Load && isRunning()) {
        disconnect(m_finishedConnection);
        m_fileInitializing = false;
        if (!quiet)
            emit fileInitializingChanged();
        wait();
        m_job = Job::None;
        m_loaded.clear();
        clearRows();
        return;
    }
    stopDeleteFiles();
}

// ---- the round ----

void FileReceiveModule::connectHelper()
{
    disconnectHelper();
    if (!m_helper)
        return;
    m_helperConnections << connect(m_helper, &FileReceiveHelper::staged, this, &FileReceiveModule::onStaged);
    m_helperConnections << connect(m_helper, &FileReceiveHelper::fileProgress, this,
                                   &FileReceiveModule::onFileProgressed);
}

void FileReceiveModule::disconnectHelper()
{
    for (const QMetaObject::Connection &c : qAsConst(m_helperConnections))
        disconnect(c);
    m_helperConnections.clear();
}

void FileReceiveModule::Begin(const std::vector<quint32> &identities, quint32 activityNumber)
{
    qDebug() << "FileReceiveModule Begin" << identities.size() << activityNumber;
    resolveServices();
    // A round whose end never came (its end command was lost) ends before the next one begins.
    if (!m_roundItems.isEmpty())
        stopProcess(false);
    emit beginReceive();
    m_expectedCount = int(identities.size());
    // Identities of a round that ended before its rows existed do not count for this one.
    m_roundIdentities.clear();
    m_roundStocks.clear();
    m_startPending = false;
    if (m_services.setFolder)
        m_services.setFolder(QLatin1String(ReceivedFileActions::DefaultFolder));
    connectHelper();
}

void FileReceiveModule::End()
{
    qDebug() << "FileReceiveModule End";
    disconnectHelper();
    m_startPending = false;
    stopProcess(false);
}

void FileReceiveModule::onStaged()
{
    const int stage = m_services.stage ? m_services.stage() : 0;
    if (stage != m_stage) {
        m_stage = stage;
        emit stageChanged();
    }
    if (m_roundItems.isEmpty() && roundCanStart())
        startProcess();
}

bool FileReceiveModule::roundCanStart() const
{
    return !m_roundIdentities.isEmpty() && m_roundIdentities.size() == m_expectedCount && m_stage != 0 && m_stage != 1;
}

FileReceive_VModel *FileReceiveModule::roundRow(uint identity)
{
    if (m_lastFound && m_lastFound->roundIdentity == identity)
        return m_lastFound;
    m_lastFound = m_roundItems.value(identity);
    return m_lastFound;
}

void FileReceiveModule::onFileProgressed(uint identity, uint packetCount, qlonglong currentSize)
{
    if (m_roundItems.isEmpty()) {
        if (m_roundStocks.contains(identity) || !m_services.findStock)
            return;
        const std::optional<ReceivedStock> stock = m_services.findStock(identity);
        if (!stock)
            return;
        m_roundStocks.insert(identity, *stock);
        m_roundIdentities << identity;
        if (roundCanStart())
            startProcess();
        return;
    }
    FileReceive_VModel *row = roundRow(identity);
    if (!row || row->receivedCount() >= packetCount)
        return;
    row->setCurrentSize(currentSize);
    row->setReceivedCount(packetCount);
    row->progressDirty = true;
    rowChanged(row, ProgressRoles);
    if (packetCount == row->stockCount()) {
        row->progressDirty = false;
        m_table.storeColumns(*row, {QStringLiteral("currentSize"), QStringLiteral("receivedCount")});
    }
}

void FileReceiveModule::startProcess()
{
    // The lists stay as they are while a job runs; the round's rows follow when it ends.
    if (m_fileInitializing || m_isFileDeleting || isRunning()) {
        m_startPending = true;
        return;
    }
    m_startPending = false;
    const qint64 now = m_services.clock ? m_services.clock() : QDateTime::currentMSecsSinceEpoch();
    // A row the delete job marked but the list still holds is not free yet.
    QSet<qlonglong> held;
    for (const FileReceive_VModel *row : qAsConst(m_allRows))
        held.insert(row->id());
    QList<qlonglong> freeIds = m_table.reusableIds(held);
    QList<FileReceive_VModel *> created;
    QSet<FileReceive_VModel *> leaving;
    for (int i = m_roundIdentities.size() - 1; i >= 0; --i) {
        const uint identity = m_roundIdentities.at(i);
        const ReceivedStock stock = m_roundStocks.value(identity);
        const QByteArray key = stock.md5 + stock.sha256;
        FileReceive_VModel *row = m_nameIndex.value(key).value(stock.name);
        if (row && created.contains(row)) {
            // The same file twice in one round: one row follows both.
            m_roundItems.insert(identity, row);
            continue;
        }
        if (row) {
            qDebug() << "startProcess 2 oldFile" << key.toHex() << stock.name << "displayIndex" << row->displayIndex;
            row->roundIdentity = identity;
            row->setReceiveTime(now);
            row->setShowPercent(true);
            row->setShowProgress(true);
            if (row->displayIndex < 0)
                row->setIsSelected(m_allChildrenChecked);
            leaving.insert(row);
        } else {
            qDebug() << "startProcess 3 oldFile is null" << key.toHex() << stock.name;
            row = new FileReceive_VModel;
            if (!freeIds.isEmpty())
                row->setId(freeIds.takeFirst());
            row->roundIdentity = identity;
            row->setReceiveTime(now);
            row->setIsDeleted(false);
            row->setSaved(false);
            row->setMd5Hex(QString::fromLatin1(stock.md5.toHex()));
            row->setSha256Hex(QString::fromLatin1(stock.sha256.toHex()));
            row->setReceivedName(stock.name);
            row->searchName = stock.name;
            row->setReceivedCount(uint(piecesOf(stock.receivedBytes)));
            row->setStockCount(stock.pieceCount);
            row->setTotalSize(stock.size);
            row->setCurrentSize(stock.receivedBytes);
            row->setShowPercent(true);
            row->setShowProgress(true);
            QString base;
            QString ext;
            ReceivedFileName::split(ReceivedFileName::safeLeaf(stock.name, row->md5Hex() + row->sha256Hex()), &base,
                                    &ext);
            row->setSavedExt(ext);
            row->setIsSelected(m_allChildrenChecked);
            row->contentKey = key;
            enterName(row);
        }
        row->displayIndex = 0;
        created << row;
        m_roundItems.insert(identity, row);
    }
    m_roundStocks.clear();
    m_roundIdentities.clear();

    // Rows refreshed by this round leave their old places.
    if (!leaving.isEmpty()) {
        for (int i = m_shownRows.size() - 1; i >= 0; --i) {
            if (leaving.contains(m_shownRows.at(i))) {
                m_model->beginRemoveRows(QModelIndex(), i, i);
                m_shownRows.removeAt(i);
                m_model->endRemoveRows();
            }
        }
        for (int i = m_allRows.size() - 1; i >= 0; --i) {
            if (leaving.contains(m_allRows.at(i)))
                m_allRows.removeAt(i);
        }
    }

    // The file whose progress came first gets the smallest number.
    for (int i = created.size() - 1; i >= 0; --i) {
        created.at(i)->setRound(m_nextRound);
        created.at(i)->setNumber(++m_numberCounter);
    }

    qDebug() << "startProcess 3";
    // In the order of their numbers, so that new ids follow the order of reception.
    QList<FileReceive_VModel *> byNumber = created;
    std::reverse(byNumber.begin(), byNumber.end());
    m_table.storeRound(byNumber);
    qDebug() << "startProcess 4";

    if (!created.isEmpty()) {
        m_model->beginInsertRows(QModelIndex(), 0, created.size() - 1);
        m_allRows = created + m_allRows;
        m_shownRows = created + m_shownRows;
        m_model->endInsertRows();
    }
    renumber();
    updateFileCount();
    recomputeChecks();
    qDebug() << "startProcess 5";
}

void FileReceiveModule::stopProcess(bool quiet)
{
    qDebug() << "stopProcess" << m_roundItems.size();
    if (!m_roundItems.isEmpty()) {
        QList<FileReceive_VModel *> rows = m_roundItems.values();
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (FileReceive_VModel *row : qAsConst(rows)) {
            row->setShowProgress(false);
            if (m_fileFilter.isEmpty())
                row->setShowPercent(false);
        }
        m_table.storeProgress(rows);
        const int n = std::min(int(rows.size()), int(m_shownRows.size()));
        if (!quiet && n > 0)
            emit m_model->dataChanged(m_model->createIndex(0, 0), m_model->createIndex(n - 1, 0));
    }
    m_roundItems.clear();
    m_lastFound = nullptr;
}

// ---- the content index ----

void FileReceiveModule::enterName(FileReceive_VModel *row)
{
    m_nameIndex[row->contentKey].insert(row->receivedName(), row);
}

void FileReceiveModule::dropName(FileReceive_VModel *row)
{
    auto it = m_nameIndex.find(row->contentKey);
    if (it == m_nameIndex.end())
        return;
    if (it->value(row->receivedName()) == row)
        it->remove(row->receivedName());
    if (it->isEmpty())
        m_nameIndex.erase(it);
}

// ---- shown rows, filter and check boxes ----

void FileReceiveModule::rowChanged(const FileReceive_VModel *row, const QVector<int> &roles)
{
    if (!row || row->displayIndex < 0 || row->displayIndex >= m_shownRows.size())
        return;
    const QModelIndex index = m_model->createIndex(row->displayIndex, 0);
    emit m_model->dataChanged(index, index, roles);
}

void FileReceiveModule::renumber()
{
    for (int i = 0; i < m_allRows.size(); ++i)
        m_allRows.at(i)->allIndex = i;
    for (int i = 0; i < m_shownRows.size(); ++i)
        m_shownRows.at(i)->displayIndex = i;
}

void FileReceiveModule::rebuildShown()
{
    m_shownRows.clear();
    for (FileReceive_VModel *row : qAsConst(m_allRows)) {
        const bool shown = m_fileFilter.isEmpty() || row->showProgress()
            || row->searchName.contains(m_fileFilter, Qt::CaseSensitive);
        if (shown) {
            row->displayIndex = m_shownRows.size();
            m_shownRows << row;
        } else {
            row->displayIndex = -1;
        }
        if (!row->showProgress() && (!shown || m_fileFilter.isEmpty()))
            row->setShowPercent(false);
    }
    for (int i = 0; i < m_allRows.size(); ++i)
        m_allRows.at(i)->allIndex = i;
}

void FileReceiveModule::filtering(QString txt)
{
    if (txt == m_fileFilter)
        return;
    qDebug() << "filtering begin" << txt;
    m_fileFilter = txt;
    emit fileFilterChanged();
    m_model->beginResetModel();
    rebuildShown();
    m_model->endResetModel();
    recomputeChecks();
}

void FileReceiveModule::recomputeChecks()
{
    bool all = !m_shownRows.isEmpty();
    bool any = false;
    for (const FileReceive_VModel *row : qAsConst(m_shownRows)) {
        all = all && row->isSelected();
        any = any || row->isSelected();
        if (!all && any)
            break;
    }
    setAllChildrenChecked(all);
    setAnyChildChecked(any);
}

void FileReceiveModule::changeItemCheck(int displayIndex, bool flag)
{
    if (displayIndex < 0 || displayIndex >= m_shownRows.size())
        return;
    FileReceive_VModel *row = m_shownRows.at(displayIndex);
    row->setIsSelected(flag);
    rowChanged(row);
    recomputeChecks();
}

void FileReceiveModule::updateAllCheck()
{
    const bool select = !m_allChildrenChecked;
    setAllChildrenChecked(select);
    setAnyChildChecked(select);
    for (FileReceive_VModel *row : qAsConst(m_shownRows))
        row->setIsSelected(select);
    if (!m_shownRows.isEmpty())
        emit m_model->dataChanged(m_model->createIndex(0, 0), m_model->createIndex(m_shownRows.size() - 1, 0));
}

void FileReceiveModule::setAllChildrenChecked(bool v)
{
    if (m_allChildrenChecked != v) {
        m_allChildrenChecked = v;
        emit allChildrenCheckedChanged();
    }
}

void FileReceiveModule::setAnyChildChecked(bool v)
{
    if (m_anyChildChecked != v) {
        m_anyChildChecked = v;
        emit anyChildCheckedChanged();
    }
}

void FileReceiveModule::setFileInitializing(bool v)
{
    if (m_fileInitializing.exchange(v) != v)
        emit fileInitializingChanged();
}

void FileReceiveModule::setFileDeleting(bool v)
{
    if (m_isFileDeleting != v) {
        m_isFileDeleting = v;
        emit isFileDeletingChanged();
    }
}

void FileReceiveModule::updateFileCount()
{
    if (m_fileCount != m_allRows.size()) {
        m_fileCount = m_allRows.size();
        emit fileCountChanged();
    }
}

// ---- the actions on a row's files ----

FileReceive_VModel *FileReceiveModule::rowById(qlonglong id) const
{
    for (FileReceive_VModel *row : m_allRows) {
        if (row->id() == id)
            return row;
    }
    return nullptr;
}

FileReceive_VModel *FileReceiveModule::shownRowById(qlonglong id) const
{
    for (FileReceive_VModel *row : m_shownRows) {
        if (row->id() == id)
            return row;
    }
    return nullptr;
}

void FileReceiveModule::saveOrOpen(qlonglong id)
{
    if (FileReceive_VModel *row = rowById(id))
        m_actions.saveOrOpen(*row);
}

bool FileReceiveModule::reSave(qlonglong id)
{
    FileReceive_VModel *row = rowById(id);
    return row && m_actions.reSave(*row);
}

void FileReceiveModule::saveAs(qlonglong id, QString path)
{
    if (const FileReceive_VModel *row = shownRowById(id))
        m_actions.saveAs(*row, path);
}

void FileReceiveModule::share(qlonglong id)
{
    if (const FileReceive_VModel *row = rowById(id))
        m_actions.share(*row);
}

// ---- deleting ----

bool FileReceiveModule::sharesContent(const FileReceive_VModel &row, const QList<FileReceive_VModel *> &leaving) const
{
    const QHash<QString, FileReceive_VModel *> names = m_nameIndex.value(row.contentKey);
    for (const FileReceive_VModel *other : names) {
        if (other != &row && std::find(leaving.cbegin(), leaving.cend(), other) == leaving.cend())
            return true;
    }
    return false;
}

void FileReceiveModule::deleteSingleFile(qlonglong id)
{
    FileReceive_VModel *row = rowById(id);
    if (!row || row->showProgress())
        return;
    // Another row with the same content keeps the data.
    if (!m_actions.deleteFiles(*row, sharesContent(*row, {row})))
        return;
    const int shownAt = m_shownRows.indexOf(row);
    if (shownAt >= 0) {
        m_model->beginRemoveRows(QModelIndex(), shownAt, shownAt);
        m_shownRows.removeAt(shownAt);
        m_model->endRemoveRows();
    }
    m_allRows.removeOne(row);
    dropName(row);
    if (m_lastFound == row)
        m_lastFound = nullptr;
    delete row;
    renumber();
    updateFileCount();
    recomputeChecks();
}

void FileReceiveModule::deleteSelectedFiles()
{
    if (!m_anyChildChecked || m_fileInitializing || m_isFileDeleting || isRunning())
        return;
    // The job works on this snapshot; the rows stay with the GUI thread.
    QList<FileReceive_VModel *> leaving;
    for (FileReceive_VModel *row : qAsConst(m_shownRows)) {
        if (row->isSelected() && !row->showProgress())
            leaving << row;
    }
    QList<ReceivedFileActions::DeleteEntry> entries;
    QSet<QByteArray> dataTaken;
    for (int i = m_shownRows.size() - 1; i >= 0; --i) {
        const FileReceive_VModel *row = m_shownRows.at(i);
        if (row->isSelected())
            entries << m_actions.deleteEntry(*row);
    }
    // The data of a content goes with the last of its rows the walk reaches, and only when no row
    // outside the selection keeps it.
    for (int i = entries.size() - 1; i >= 0; --i) {
        ReceivedFileActions::DeleteEntry &entry = entries[i];
        const FileReceive_VModel *row = rowById(entry.id);
        if (!row || entry.inRound || dataTaken.contains(row->contentKey))
            continue;
        dataTaken.insert(row->contentKey);
        if (!sharesContent(*row, leaving)) {
            entry.dataPath = dataPath(*row);
            entry.metaPath = metaPath(*row);
        }
    }
    m_actions.prepareDelete(std::move(entries));
    m_job = Job::Delete;
    setFileDeleting(true);
    m_finishedConnection = connect(this, &QThread::finished, this, &FileReceiveModule::onDeleteFinished);
    start();
}

void FileReceiveModule::onDeleteFinished()
{
    if (m_job != Job::Delete)
        return;
    disconnect(m_finishedConnection);
    m_job = Job::None;
    setFileDeleting(false);
    applyDeleted();
}

void FileReceiveModule::stopDeleteFiles()
{
    if (m_job != Job::Delete)
        return;
    qDebug() << "FileReceiveModule stopDeleteFiles";
    m_actions.stopDelete();
    setFileDeleting(false);
    disconnect(m_finishedConnection);
    wait();
    m_job = Job::None;
    applyDeleted();
}

void FileReceiveModule::applyDeleted()
{
    const QList<qlonglong> ids = m_actions.takeDeleted();
    if (!ids.isEmpty()) {
        const QSet<qlonglong> gone(ids.cbegin(), ids.cend());
        m_model->beginResetModel();
        for (int i = m_allRows.size() - 1; i >= 0; --i) {
            FileReceive_VModel *row = m_allRows.at(i);
            if (!gone.contains(row->id()))
                continue;
            m_allRows.removeAt(i);
            m_shownRows.removeOne(row);
            dropName(row);
            if (m_lastFound == row)
                m_lastFound = nullptr;
            delete row;
        }
        renumber();
        m_model->endResetModel();
        updateFileCount();
        recomputeChecks();
    }
    if (m_startPending && roundCanStart())
        startProcess();
}

void FileReceiveModule::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<BasicStringCommand>(MulticastGroup, [this](BasicStringCommand *c) {
        m_helper->setMulticastAddress(c->text.toString());
    });
    r.on<DistributeStageCommand>(DistributeStage, [this](DistributeStageCommand *c) {
        m_helper->ChangeStage(c->stage, c->head.number, c->count);
    });
    // A file of the round is the receiver's first; whoever else takes the code (the synchronised
    // video) sees it once the receiver holds it.
    r.ahead<DistributeAttributeCommand>(DistributeAttribute,
                                        [this](DistributeAttributeCommand *file, const CommandRoutes<>::Next &next) {
        const auto *hashes = reinterpret_cast<const char *>(file->hashes.data());
        m_helper->AppendFile(file->fileId, file->size, QByteArray(hashes, Md5Size),
                             QByteArray(hashes + Md5Size, Sha256Size), file->fileName.toString(), file->head.number);
        next(file);
    });
    r.on<DistributeAskCommand>(DistributeAsk, [this](DistributeAskCommand *c) { m_helper->AnswerAsk(c); });
    r.on<DistributePeerCommand>(DistributePeer, [this](DistributePeerCommand *c) {
        m_helper->AssignPeer(c->identity, c->address.toString(), c->port);
    });
    r.on<DistributeFileCommand>(DistributeFiles, [this, &session](DistributeFileCommand *c) {
        if (m_console)
            m_console->jumpFileReceive();
        Begin(c->fileIds, c->head.number);
        session.pauseReports();
    });
    session.onActivityFinished(KindFileDistribute, [this, &session](quint32) {
        End();
        session.resumeReports();
    });
}

void FileReceiveModule::tearDown()
{
    m_helper->ChangeStage(0, 0, 0);
    End();
}
