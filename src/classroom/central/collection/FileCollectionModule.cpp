#include "classroom/central/collection/FileCollectionModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/collection/FileCollection_VModel.h"
#include "classroom/central/collection/IFileCollectionPage.h"
#include "core/DbSession.h"
#include "core/StorageGlobal.h"
#include "files/link/FtpHostWorker.h"
#include "history/LogGlobal.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

using Role = FileCollection_VModel::FileCollectionDataType;
int roleOf(Role r) { return int(r); }

const QString MatchCondition = QStringLiteral(
    " and isDeleted = :isDeleted and identity = :identity  and  row = :row  and column = :column  and fileBaseName = "
    ":fileBaseName and fileCopy = :fileCopy and fileExt = :fileExt");

struct Names
{
    QString base;
    QString copy;
    QString ext;
};

// The requested name's base and suffix, and the copy number the host put after the base.
Names namesOf(const UploadEvent &e)
{
    const QFileInfo requested(e.requestedName);
    Names n;
    n.base = requested.completeBaseName();
    n.ext = requested.suffix().isEmpty() ? QString() : QLatin1Char('.') + requested.suffix();
    n.copy = QFileInfo(e.storedName).completeBaseName().mid(n.base.size());
    // Stored as empty texts, never as NULL, so that the lookups by name match them.
    for (QString *text : {&n.base, &n.copy, &n.ext}) {
        if (text->isNull())
            *text = QLatin1String("");
    }
    return n;
}

} // namespace

FileCollectionModule::FileCollectionModule(FtpHostWorker *host, QObject *parent) : QObject(parent), m_host(host)
{
}

FileCollectionModule::~FileCollectionModule() = default;

QSqlDatabase FileCollectionModule::database() const
{
    return m_db.isValid() ? m_db : StorageGlobal::instance().database();
}

qint64 FileCollectionModule::now() const
{
    return m_clock ? m_clock() : LogGlobal::instance().clockMSecs();
}

void FileCollectionModule::setStatus(int status)
{
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
}

void FileCollectionModule::addSeat(CentralSeat_VModel *seat)
{
    if (!seat)
        return;
    m_seats.insert(qMakePair(seat->row(), seat->column()), seat);
    if (m_host)
        m_host->registerSeat(seat->row(), seat->column());
}

void FileCollectionModule::configure(bool allowUpload, qint64 identity, qint64 batch)
{
    setStatus(1);
    m_batch = batch;
    m_identity = identity;
    m_number = 0;
    if (m_host && !m_connected) {
        connect(m_host, &FtpHostWorker::uploadProgressed, this, &FileCollectionModule::onUploadProgressed,
                Qt::QueuedConnection);
        m_connected = true;
    }
    if (m_host)
        m_host->configureSeats(allowUpload ? identity : 0);
}

void FileCollectionModule::stop()
{
    setStatus(-1);
    if (m_host) {
        m_host->clearSeats();
        // Reports still arrive while this waits; each one quits the loop so that the condition is
        // looked at again.
        QEventLoop loop;
        m_stopLoop = &loop;
        QElapsedTimer waited;
        waited.start();
        QTimer slice;
        slice.setSingleShot(true);
        connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        while ((!m_pending.empty() || !m_host->events().isEmpty()) && waited.elapsed() < StopWaitMs) {
            slice.start(100);
            loop.exec();
        }
        m_stopLoop = nullptr;
        if (!m_pending.empty() || !m_host->events().isEmpty())
            qWarning() << "collection stop: uploads still unreported" << m_pending.size();
        if (m_connected) {
            disconnect(m_host, &FtpHostWorker::uploadProgressed, this, &FileCollectionModule::onUploadProgressed);
            m_connected = false;
        }
        // Events nobody will report any more.
        while (UploadEvent *event = m_host->events().pop())
            delete event;
    }
    m_pending.clear();
    m_uploads.clear();
    m_seats.clear();
    setStatus(0);
    m_identity = 0;
}

void FileCollectionModule::setPage(IFileCollectionPage *page)
{
    m_page = page;
    if (!page)
        m_displayed.clear();
}

void FileCollectionModule::removeUpload(const UploadEvent &key)
{
    if (key.identity == m_identity && m_identity > 0 && m_number > 0)
        --m_number;
    const size_t uploads = m_uploads.erase(keyOf(key));
    qDebug() << "uploads remove" << uploads;
    int displayed = 0;
    int pending = 0;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (keyOf(*it->second) == keyOf(key)) {
            displayed += m_displayed.remove(it->first);
            it = m_pending.erase(it);
            ++pending;
        } else {
            ++it;
        }
    }
    qDebug() << "uploadFiles remove" << displayed;
    qDebug() << "uploadEvents remove" << pending;
}

bool FileCollectionModule::selectStored(FileCollection_VModel &row, const UploadEvent &event)
{
    const Names n = namesOf(event);
    DbSession session(database());
    return session.selectOne(row, MatchCondition,
                             {{QStringLiteral(":isDeleted"), 0},
                              {QStringLiteral(":identity"), event.identity},
                              {QStringLiteral(":row"), event.row},
                              {QStringLiteral(":column"), event.column},
                              {QStringLiteral(":fileBaseName"), n.base},
                              {QStringLiteral(":fileCopy"), n.copy},
                              {QStringLiteral(":fileExt"), n.ext}});
}

void FileCollectionModule::takeEvent(UploadEvent *raw, quint32 signalled, qlonglong position)
{
    std::unique_ptr<UploadEvent> event(raw);
    const qint64 t = now();
    FileCollection_VModel *shown = m_page ? m_page->findRow(*event) : nullptr;
    if (shown) {
        shown->uploadId = event->uploadId;
        shown->setIsCollecting(true);
        m_displayed.insert(event->uploadId, shown);
        m_page->updateRow(shown->position, {roleOf(Role::isCollecting)});
    } else {
        auto row = std::make_unique<FileCollection_VModel>();
        DbSession session(database());
        if (!selectStored(*row, *event)) {
            ++m_number;
            // A new upload takes over the id of a deleted row when there is one.
            row = std::make_unique<FileCollection_VModel>();
            session.selectOne(*row, QStringLiteral(" and isDeleted = :isDeleted "), {{QStringLiteral(":isDeleted"), 1}});
        }
        const Names n = namesOf(*event);
        row->setIsDeleted(false);
        row->setIdentity(event->identity);
        row->setRow(event->row);
        row->setColumn(event->column);
        if (CentralSeat_VModel *seat = m_seats.value(qMakePair(event->row, event->column)))
            row->setSeatName(seat->name());
        row->setMd5Hex(event->md5Hex);
        row->setSha256Hex(event->sha256Hex);
        row->setFileBaseName(n.base);
        row->setFileCopy(n.copy);
        row->setFileExt(n.ext);
        row->setFileName(event->storedName);
        row->setStartPosition(qlonglong(event->startOffset));
        row->setCurrentPosition(event->uploadId == signalled ? position : qlonglong(event->startOffset));
        row->setTotalSize(qlonglong(event->totalSize));
        row->setStatus(int(qint8(event->status)));
        row->setSaved(false);
        row->setBatch(m_batch);
        row->setNumber(m_number);
        row->setCreateTime(t);
        row->setEditTime(t);
        row->setAccessTime(t);
        bool stored;
        if (row->id() > 0) {
            stored = session.update(*row);
        } else {
            qlonglong id = 0;
            stored = session.insert(*row, &id);
            row->setId(id);
        }
        if (!stored)
            qWarning() << "collection row not stored" << event->uploadId;
        row->setIsCollecting(true);
        if (m_page) {
            row->uploadId = event->uploadId;
            qDebug() << "upload Prepend a";
            FileCollection_VModel *candidate = row.release();
            if (m_page->acceptRow(candidate)) {
                qDebug() << "upload Prepend b";
                m_displayed.insert(event->uploadId, candidate);
            } else {
                delete candidate;
            }
        }
    }
    m_uploads.insert(keyOf(*event));
    const quint32 id = event->uploadId;
    m_pending[id] = std::move(event);
}

void FileCollectionModule::onUploadProgressed(uint uploadId, char rawStatus, qlonglong position)
{
    bool takenNow = false;
    if (m_pending.find(uploadId) == m_pending.end() && m_host) {
        while (UploadEvent *event = m_host->events().pop()) {
            const bool signalled = event->uploadId == uploadId;
            takeEvent(event, uploadId, position);
            if (signalled) {
                takenNow = true;
                break;
            }
        }
    }
    const qint8 status = qint8(rawStatus);
    if (m_pending.find(uploadId) != m_pending.end() || m_displayed.contains(uploadId)) {
        FileCollection_VModel *shown = m_displayed.value(uploadId);
        if (status == 0) {
            if (shown && m_page) {
                shown->setCurrentPosition(position);
                m_page->updateRow(shown->position, {roleOf(Role::currentPosition)});
            }
        } else if (status == 1 || status == 3 || status < 0) {
            finish(uploadId, status, position, takenNow);
        } else if (shown && m_page) {
            shown->setCurrentPosition(position);
            shown->setStatus(status);
            m_page->updateRow(shown->position, {roleOf(Role::currentPosition), roleOf(Role::status)});
        }
    }
    if (m_status != 1 && m_stopLoop)
        m_stopLoop->quit();
}

void FileCollectionModule::finish(quint32 uploadId, qint8 status, qlonglong position, bool takenNow)
{
    qDebug() << "upload completed" << position;
    FileCollection_VModel *shown = m_displayed.value(uploadId);
    auto pending = m_pending.find(uploadId);
    if (takenNow) {
        // The row was written with this very report.
        if (shown && m_page) {
            shown->setIsCollecting(false);
            m_page->updateRow(shown->position, {roleOf(Role::isCollecting)});
        }
        auto *event = pending != m_pending.end() ? pending->second.get() : nullptr;
        if (event && !shown) {
            // Written at the start with the start status: the end status goes in too.
            FileCollection_VModel row;
            if (selectStored(row, *event) && row.status() != status) {
                row.setStatus(status);
                DbSession(database()).update(row, {QStringLiteral("status")});
            }
        } else if (event && shown && shown->status() != status) {
            shown->setStatus(status);
            DbSession(database()).update(*shown, {QStringLiteral("status")});
            if (m_page)
                m_page->updateRow(shown->position, {roleOf(Role::status)});
        }
    } else {
        std::unique_ptr<FileCollection_VModel> stored;
        FileCollection_VModel *row = shown;
        if (row) {
            row->setIsCollecting(false);
        } else if (pending != m_pending.end()) {
            stored = std::make_unique<FileCollection_VModel>();
            if (selectStored(*stored, *pending->second)) {
                qDebug() << "uploadEvent completed " << pending->second->totalSize;
                row = stored.get();
            }
        }
        if (row) {
            const qint64 t = now();
            row->setStatus(status);
            const bool moved = row->currentPosition() != position;
            if (moved)
                row->setCurrentPosition(position);
            if ((pending != m_pending.end() && quint64(position) != pending->second->startOffset) || row->editTime() == 0)
                row->setEditTime(t);
            row->setAccessTime(t);
            if (row->createTime() == 0)
                row->setCreateTime(t);
            DbSession(database()).update(*row);
            if (shown && m_page) {
                m_page->updateRow(shown->position,
                                  {roleOf(Role::currentPosition), roleOf(Role::totalSize), roleOf(Role::status),
                                   roleOf(Role::createTime), roleOf(Role::editTime), roleOf(Role::accessTime),
                                   roleOf(Role::isCollecting)});
                qDebug() << "upload completed emit";
            }
        }
    }
    m_displayed.remove(uploadId);
    if (pending != m_pending.end()) {
        m_uploads.erase(keyOf(*pending->second));
        m_pending.erase(pending);
    }
}
