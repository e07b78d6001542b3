#include "classroom/central/collection/FileCollection_PageVModel.h"

#include "classroom/central/collection/FileCollectionModule.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "core/AppConst.h"
#include "core/DbSession.h"
#include "core/FileUrl.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "files/link/FileLinkConst.h"
#include "files/link/FileLinkPath.h"
#include "files/link/FtpHostWorker.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QPointer>
#include <QUrl>

#include <atomic>

namespace {

std::atomic<int> jobCounter{0};

QString dateText(const QString &text) { return text.trimmed(); }

} // namespace

FileCollection_PageVModel::FileCollection_PageVModel(QObject *parent)
    : QThread(parent),
      m_model(std::make_unique<GeneralListModel<FileCollection_VModel>>(&m_rows, "FileCollectionDataType"))
{
}

FileCollection_PageVModel::~FileCollection_PageVModel()
{
    stopDeleting();
    if (m_services.collection)
        m_services.collection->setPage(nullptr);
    m_model.reset();
    qDeleteAll(m_rows);
}

void FileCollection_PageVModel::setServices(const Services &services)
{
    m_services = services;
}

void FileCollection_PageVModel::componentLoad()
{
    Services services;
    services.collection = qmlSingletonOf<FileCollectionModule>(this, "FileCollectionModule");
    QPointer<SeatDispatchService> dispatch = qmlSingletonOf<SeatDispatchService>(this, "SeatDispatchService");
    services.sessionStarted = [dispatch] { return dispatch && dispatch->started(); };
    services.host = services.collection ? services.collection->host() : nullptr;
    services.database = StorageGlobal::instance().database();
    services.databasePath = StorageGlobal::instance().databasePath();
    services.collectionDir = StorageGlobal::instance().collectContent()->fileCollectionDir();
    services.collectDir = StorageGlobal::instance().collectContent()->collectContentDir();
    m_services = services;
    if (m_services.collection)
        m_services.collection->setPage(this);
}

void FileCollection_PageVModel::componentUnload()
{
    if (m_services.collection)
        m_services.collection->setPage(nullptr);
    stopDeleting();
}

// ---- paths ----

QString FileCollection_PageVModel::collectedPath(const FileCollection_VModel &row) const
{
    // Stored names are checked again before any file is touched: a row is only ever a plain name
    // in its seat's folder of its session.
    if (row.identity() <= 0 || row.row() < 1 || row.row() > FileLink::SeatGridSide || row.column() < 1
        || row.column() > FileLink::SeatGridSide || !FileLinkPath::isPlainComponent(row.fileName(), false)
        || m_services.collectionDir.isEmpty())
        return QString();
    const QString sub = QString::number(row.identity()) + QLatin1Char('/')
        + AppConst::seatDirPattern().arg(row.row()).arg(row.column());
    return FileLinkPath::joinInside(m_services.collectionDir, sub, row.fileName());
}

QString FileCollection_PageVModel::sidecarPath(const FileCollection_VModel &row) const
{
    const QString data = collectedPath(row);
    if (data.isEmpty())
        return QString();
    const QFileInfo info(data);
    return info.path() + QStringLiteral("/FileMeta/") + info.fileName();
}

QString FileCollection_PageVModel::userCopyPath(const FileCollection_VModel &row) const
{
    if (collectedPath(row).isEmpty() || m_services.collectDir.isEmpty())
        return QString();
    const QString sub = QString::number(row.identity()) + QLatin1Char('/')
        + AppConst::seatDirPattern().arg(row.row()).arg(row.column());
    return FileLinkPath::joinInside(m_services.collectDir, sub, row.fileName());
}

// ---- loading ----

void FileCollection_PageVModel::refresh()
{
    if (m_isDeleting)
        return;
    m_searchIdentityStr = m_identityStr;
    emit searchIdentityStrChanged();
    m_searchSeatName = m_seatName;
    emit searchSeatNameChanged();
    m_searchMoreCondition = m_moreCondition;
    emit searchMoreConditionChanged();
    m_searchBeginDate = m_beginDate;
    emit searchBeginDateChanged();
    m_searchEndDate = m_endDate;
    emit searchEndDateChanged();
    m_searchFileName = m_fileName;
    emit searchFileNameChanged();
    clearRows();
    setAllChildrenChecked(false);
    setAnyChildChecked(false);
    setEndOfData(false);
    loadPage();
}

void FileCollection_PageVModel::clearRows()
{
    m_model->beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    m_model->endResetModel();
    m_keys.clear();
}

void FileCollection_PageVModel::pulldown()
{
    if (!m_endOfData && !m_isDeleting)
        loadPage();
}

void FileCollection_PageVModel::loadPage()
{
    QString condition = QStringLiteral(" and isDeleted = :isDeleted ");
    DbBinds binds{{QStringLiteral(":isDeleted"), 0}};
    if (!m_searchSeatName.isEmpty()) {
        condition += QStringLiteral(" and seatName = :seatName ");
        binds.insert(QStringLiteral(":seatName"), m_searchSeatName);
    }
    m_identityFilter = 0;
    if (!m_searchIdentityStr.isEmpty()) {
        bool ok = false;
        const qint64 identity = m_searchIdentityStr.toLongLong(&ok);
        condition += QStringLiteral(" and [identity] = :identity ");
        binds.insert(QStringLiteral(":identity"), ok ? identity : 0);
        m_identityFilter = ok ? identity : 0;
    }
    m_beginFilter = 0;
    m_endFilter = 0;
    if (m_searchMoreCondition) {
        if (!m_searchFileName.isEmpty()) {
            condition += QStringLiteral(" and fileName = :fileName ");
            binds.insert(QStringLiteral(":fileName"), m_searchFileName);
        }
        const QDateTime begin = QDateTime::fromString(dateText(m_searchBeginDate), QStringLiteral("yyyy-MM-dd"));
        if (!m_searchBeginDate.isEmpty() && begin.isValid()) {
            m_beginFilter = begin.toMSecsSinceEpoch() - 1;
            condition += QStringLiteral(" and editTime > :beginTime ");
            binds.insert(QStringLiteral(":beginTime"), m_beginFilter);
        }
        const QDateTime end = QDateTime::fromString(dateText(m_searchEndDate), QStringLiteral("yyyy-MM-dd"));
        if (!m_searchEndDate.isEmpty() && end.isValid()) {
            m_endFilter = end.toMSecsSinceEpoch() + 1;
            condition += QStringLiteral(" and editTime < :endTime ");
            binds.insert(QStringLiteral(":endTime"), m_endFilter);
        }
    }
    if (!m_rows.isEmpty()) {
        condition += QStringLiteral(" and (batch < :lastBatch  or  (batch = :lastBatch and number < :lastNumber) )");
        binds.insert(QStringLiteral(":lastBatch"), m_rows.last()->batch());
        binds.insert(QStringLiteral(":lastNumber"), m_rows.last()->number());
    }
    condition += QStringLiteral(" order by [batch] desc, [number] desc LIMIT 20 ");

    QList<FileCollection_VModel *> fresh;
    QSqlDatabase db = m_services.database;
    if (db.open()) {
        FileCollection_VModel probe;
        const QStringList columns = probe.columnNames();
        DbSession session(db);
        session.setOpenClose(false);
        QSqlQuery query(db);
        session.search(query, probe.tableName(), columns, condition, binds);
        while (query.next()) {
            auto *row = new FileCollection_VModel;
            DbSession::fillFromQuery(query, columns, *row);
            fresh << row;
        }
        query.finish();
        db.close();
    }
    if (!fresh.isEmpty()) {
        const int first = m_rows.size();
        m_model->beginInsertRows(QModelIndex(), first, first + fresh.size() - 1);
        for (FileCollection_VModel *row : fresh) {
            row->setIdentityStr(QString::number(row->identity()));
            row->position = m_rows.size();
            row->makeKey();
            m_keys.insert(keyOf(row->key), row);
            m_rows << row;
        }
        m_model->endInsertRows();
        setAllChildrenChecked(false);
    }
    if (fresh.size() < PageSize && !m_endOfData)
        setEndOfData(true);
}

// ---- live rows ----

FileCollection_VModel *FileCollection_PageVModel::findRow(const UploadEvent &event)
{
    return m_isDeleting ? nullptr : m_keys.value(keyOf(event));
}

bool FileCollection_PageVModel::acceptRow(FileCollection_VModel *row)
{
    if (!row || m_isDeleting)
        return false;
    if (!m_searchSeatName.isEmpty() && m_searchSeatName != row->seatName())
        return false;
    if (m_identityFilter > 0 && m_identityFilter != row->identity())
        return false;
    if (m_beginFilter > 0 && row->editTime() < m_beginFilter)
        return false;
    if (m_endFilter > 0 && row->editTime() > m_endFilter)
        return false;
    row->setIdentityStr(QString::number(row->identity()));
    row->makeKey();
    m_keys.insert(keyOf(row->key), row);
    row->position = 0;
    for (FileCollection_VModel *other : m_rows)
        ++other->position;
    m_model->beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(row);
    m_model->endInsertRows();
    setAllChildrenChecked(false);
    return true;
}

void FileCollection_PageVModel::updateRow(int position, const QList<int> &roles)
{
    if (position < 0 || position >= m_rows.size())
        return;
    const QModelIndex index = m_model->createIndex(position, 0);
    emit m_model->dataChanged(index, index, QVector<int>(roles.begin(), roles.end()));
}

// ---- selection ----

void FileCollection_PageVModel::selectItem(int index, bool flag)
{
    if (index < 0 || index >= m_rows.size() || m_isDeleting)
        return;
    m_rows.at(index)->setIsSelected(flag);
    const QModelIndex at = m_model->createIndex(index, 0);
    emit m_model->dataChanged(at, at);
    recomputeChecks();
}

void FileCollection_PageVModel::updateAllCheck()
{
    if (m_isDeleting)
        return;
    const bool select = !m_allChildrenChecked;
    setAllChildrenChecked(select);
    setAnyChildChecked(select);
    for (FileCollection_VModel *row : m_rows)
        row->setIsSelected(select);
    if (!m_rows.isEmpty())
        emit m_model->dataChanged(m_model->createIndex(0, 0), m_model->createIndex(m_rows.size() - 1, 0));
}

void FileCollection_PageVModel::recomputeChecks()
{
    bool all = !m_rows.isEmpty();
    bool any = false;
    for (const FileCollection_VModel *row : m_rows) {
        all = all && row->isSelected();
        any = any || row->isSelected();
    }
    setAllChildrenChecked(all);
    setAnyChildChecked(any);
}

void FileCollection_PageVModel::setAllChildrenChecked(bool v)
{
    if (m_allChildrenChecked != v) {
        m_allChildrenChecked = v;
        emit allChildrenCheckedChanged();
    }
}

void FileCollection_PageVModel::setAnyChildChecked(bool v)
{
    if (m_anyChildChecked != v) {
        m_anyChildChecked = v;
        emit anyChildCheckedChanged();
    }
}

void FileCollection_PageVModel::setEndOfData(bool v)
{
    if (m_endOfData != v) {
        m_endOfData = v;
        emit endOfDataChanged();
    }
}

void FileCollection_PageVModel::setDeleting(bool v)
{
    if (m_isDeleting != v) {
        m_isDeleting = v;
        emit isDeletingChanged();
    }
}

// ---- single files ----

FileCollection_VModel *FileCollection_PageVModel::rowById(qlonglong id) const
{
    for (FileCollection_VModel *row : m_rows) {
        if (row->id() == id)
            return row;
    }
    return nullptr;
}

void FileCollection_PageVModel::storeColumn(FileCollection_VModel &row, const QString &column)
{
    if (!DbSession(m_services.database).update(row, {column}))
        qWarning() << "collection row not stored" << row.id() << column;
}

void FileCollection_PageVModel::deleteSingleFile(qlonglong id)
{
    FileCollection_VModel *row = m_isDeleting ? nullptr : rowById(id);
    if (!row)
        return;
    const QString data = collectedPath(*row);
    const QString meta = sidecarPath(*row);
    bool claimed = false;
    if (!data.isEmpty() && m_services.host) {
        HostFileContext::Entry entry;
        claimed = m_services.host->acquireFile(data, entry);
        // Transfers of a claimed file stop within a few milliseconds; the wait has a bound all
        // the same.
        for (int i = 0; claimed && entry && entry->users.load() > 0 && i < 500; ++i)
            QThread::msleep(10);
    }
    if (!data.isEmpty()) {
        qDebug() << "up_meta file remove" << QFile::remove(meta);
        qDebug() << "up_local file remove" << QFile::remove(data);
        if (row->saved()) {
            const QString copy = userCopyPath(*row);
            if (!copy.isEmpty())
                QFile::remove(copy);
        }
    } else {
        qWarning() << "collection row names no file of the collection" << id;
    }
    row->setIsDeleted(true);
    storeColumn(*row, QStringLiteral("isDeleted"));
    if (m_services.collection)
        m_services.collection->removeUpload(row->key);
    qDebug() << "fileCollectionMap remove" << m_keys.remove(keyOf(row->key));
    const int at = m_rows.indexOf(row);
    m_model->beginRemoveRows(QModelIndex(), at, at);
    m_rows.removeAt(at);
    m_model->endRemoveRows();
    delete row;
    renumber();
    if (claimed)
        m_services.host->releaseFile(data);
    recomputeChecks();
}

bool FileCollection_PageVModel::isComplete(const FileCollection_VModel &row) const
{
    return row.totalSize() > 0 && row.currentPosition() == row.totalSize();
}

bool FileCollection_PageVModel::copyCollected(const FileCollection_VModel &row, const QString &target) const
{
    const QString source = collectedPath(row);
    if (source.isEmpty() || target.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(target).path());
    const bool ok = QFile::copy(source, target);
    qDebug() << "save" << source << target << ok;
    return ok;
}

bool FileCollection_PageVModel::saveAs(qlonglong id, QString path)
{
    const FileCollection_VModel *row = rowById(id);
    if (!row || !isComplete(*row))
        return false;
    path = FileUrl::toLocalPath(path);
    // An existing target is not overwritten.
    return copyCollected(*row, path);
}

bool FileCollection_PageVModel::saveOrOpen(qlonglong id)
{
    FileCollection_VModel *row = rowById(id);
    if (!row || !isComplete(*row))
        return false;
    const QString copy = userCopyPath(*row);
    if (copy.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(copy).path());
    const int at = m_rows.indexOf(row);
    const QModelIndex index = m_model->createIndex(at, 0);
    if (row->saved()) {
        if (QFile::exists(copy))
            return QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
        row->setSaved(false);
        emit m_model->dataChanged(index, index);
        storeColumn(*row, QStringLiteral("saved"));
        return false;
    }
    const bool copied = copyCollected(*row, copy);
    if (copied) {
        row->setSaved(true);
        row->setSavedTime(QDateTime::currentMSecsSinceEpoch());
        storeColumn(*row, QStringLiteral("saved"));
        emit m_model->dataChanged(index, index);
    }
    return copied;
}

bool FileCollection_PageVModel::reSave(qlonglong id)
{
    FileCollection_VModel *row = rowById(id);
    if (!row || !isComplete(*row))
        return false;
    const QString copy = userCopyPath(*row);
    if (copy.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(copy).path());
    if (QFile::exists(copy) && !QFile::remove(copy))
        return false;
    const bool copied = copyCollected(*row, copy);
    if (copied && !row->saved()) {
        row->setSaved(true);
        storeColumn(*row, QStringLiteral("saved"));
        const int at = m_rows.indexOf(row);
        emit m_model->dataChanged(m_model->createIndex(at, 0), m_model->createIndex(at, 0));
    }
    return copied;
}

// ---- background deletion ----

void FileCollection_PageVModel::deleteFiles()
{
    if (!m_anyChildChecked || m_isDeleting || isRunning())
        return;
    if (m_services.sessionStarted && m_services.sessionStarted())
        return;
    m_jobs.clear();
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        const FileCollection_VModel *row = m_rows.at(i);
        if (row->isSelected())
            m_jobs << DeleteJob{row->id(), collectedPath(*row), sidecarPath(*row)};
    }
    {
        QMutexLocker lock(&m_doneMutex);
        m_deletedIds.clear();
    }
    m_stopJob = false;
    setDeleting(true);
    m_finishedConnection = connect(this, &QThread::finished, this, &FileCollection_PageVModel::onDeleteCompleted);
    start();
}

void FileCollection_PageVModel::run()
{
    const QString name = QStringLiteral("fileDelete_%1").arg(jobCounter.fetch_add(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_services.databasePath);
        if (!db.open()) {
            qWarning() << "fileDelete open" << db.lastError().text();
        } else {
            db.transaction();
            QSqlQuery query(db);
            query.prepare(QStringLiteral("update FileCollection set isDeleted = 1 where id = :id"));
            for (const DeleteJob &job : m_jobs) {
                if (m_stopJob)
                    break;
                if (!job.dataPath.isEmpty()) {
                    qDebug() << "up_meta file remove" << QFile::remove(job.metaPath);
                    qDebug() << "up_local file remove" << QFile::remove(job.dataPath);
                }
                query.bindValue(QStringLiteral(":id"), job.id);
                if (!query.exec()) {
                    qWarning() << "fileDelete update" << query.lastError().text();
                    continue;
                }
                QMutexLocker lock(&m_doneMutex);
                m_deletedIds << job.id;
            }
            query.finish();
            if (!db.commit()) {
                qWarning() << "fileDelete commit" << db.lastError().text();
                QMutexLocker lock(&m_doneMutex);
                m_deletedIds.clear();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void FileCollection_PageVModel::onDeleteCompleted()
{
    disconnect(m_finishedConnection);
    setDeleting(false);
    applyDeleted();
}

void FileCollection_PageVModel::stopDeleting()
{
    if (!m_isDeleting)
        return;
    disconnect(m_finishedConnection);
    m_stopJob = true;
    setDeleting(false);
    wait();
    applyDeleted();
}

void FileCollection_PageVModel::applyDeleted()
{
    QList<qlonglong> ids;
    {
        QMutexLocker lock(&m_doneMutex);
        ids.swap(m_deletedIds);
    }
    for (qlonglong id : ids) {
        if (FileCollection_VModel *row = rowById(id)) {
            row->setIsDeleted(true);
            row->setIsSelected(false);
            m_keys.remove(keyOf(row->key));
            if (m_services.collection)
                m_services.collection->removeUpload(row->key);
        }
    }
    compact();
}

void FileCollection_PageVModel::compact()
{
    m_model->beginResetModel();
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        if (m_rows.at(i)->isDeleted())
            delete m_rows.takeAt(i);
    }
    renumber();
    m_model->endResetModel();
    recomputeChecks();
}

void FileCollection_PageVModel::renumber()
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->position = i;
}
