#include "classroom/seat/FileReceiveTable.h"

#include "classroom/seat/FileReceive_VModel.h"
#include "classroom/seat/ReceivedFileName.h"
#include "core/DbSession.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Job connections are named per job and apart from the connections of every other list, so that
// two jobs never share one.
std::atomic<int> connectionCounter{0};

QString jobConnectionName(const char *job)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(job)).arg(connectionCounter.fetch_add(1));
}

} // namespace

void FileReceiveTable::setDatabase(const QSqlDatabase &database, const QString &path)
{
    m_database = database;
    m_path = path;
}

QList<QVariantList> FileReceiveTable::loadRows(const std::atomic<bool> &keepGoing) const
{
    QList<QVariantList> rows;
    const QString name = jobConnectionName("fileReceiveRead");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_path);
        const bool opened = db.open();
        qDebug() << "fileRead db opened" << opened;
        if (opened) {
            FileReceiveDBModel prototype;
            const QStringList columns = prototype.columnNames();
            DbSession session(db);
            session.setOpenClose(false);
            QSqlQuery query(db);
            if (session.search(query, prototype.tableName(), columns,
                               QStringLiteral(" and isDeleted = :isDeleted  order by [round] desc,  [number] desc "),
                               {{QStringLiteral(":isDeleted"), false}})) {
                while (keepGoing && query.next()) {
                    QVariantList values;
                    values.reserve(columns.size());
                    for (int i = 0; i < columns.size(); ++i)
                        values << query.value(i);
                    rows << values;
                }
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

FileReceive_VModel *FileReceiveTable::rowFromValues(const QStringList &columns, const QVariantList &values)
{
    auto *row = new FileReceive_VModel;
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        row->setProperty(columns.at(i).toLatin1().constData(), values.at(i));
    if (row->saved()) {
        row->searchName = row->savedName();
    } else {
        row->searchName = row->receivedName();
        QString base;
        QString ext;
        ReceivedFileName::split(ReceivedFileName::safeLeaf(row->receivedName(), row->md5Hex() + row->sha256Hex()),
                                &base, &ext);
        row->setSavedExt(ext);
    }
    row->contentKey = QByteArray::fromHex(row->md5Hex().toLatin1()) + QByteArray::fromHex(row->sha256Hex().toLatin1());
    return row;
}

QList<qlonglong> FileReceiveTable::reusableIds(const QSet<qlonglong> &held) const
{
    QList<qlonglong> ids;
    QSqlDatabase db = m_database;
    if (!db.open())
        return ids;
    {
        FileReceiveDBModel prototype;
        DbSession session(db);
        session.setOpenClose(false);
        QSqlQuery query(db);
        if (session.search(query, prototype.tableName(), {QStringLiteral("id")},
                           QStringLiteral(" and isDeleted = :isDeleted order by id"),
                           {{QStringLiteral(":isDeleted"), true}})) {
            while (query.next()) {
                const qlonglong id = query.value(0).toLongLong();
                if (!held.contains(id))
                    ids << id;
            }
        }
        query.finish();
    }
    db.close();
    return ids;
}

void FileReceiveTable::storeRound(const QList<FileReceive_VModel *> &rows)
{
    QSqlDatabase db = m_database;
    if (!db.open()) {
        qWarning() << "FileReceive database not open" << db.lastError().text();
        return;
    }
    db.transaction();
    for (FileReceive_VModel *row : rows)
        storeRow(*row);
    if (!db.commit())
        qWarning() << "FileReceive round not stored" << db.lastError().text();
    db.close();
}

void FileReceiveTable::storeProgress(const QList<FileReceive_VModel *> &rows)
{
    QSqlDatabase db = m_database;
    const bool opened = db.open();
    if (opened)
        db.transaction();
    for (FileReceive_VModel *row : rows) {
        if (!row->progressDirty)
            continue;
        row->progressDirty = false;
        if (opened) {
            DbSession session(db);
            session.setOpenClose(false);
            if (!session.update(*row, {QStringLiteral("currentSize"), QStringLiteral("receivedCount")}))
                qWarning() << "FileReceive progress not stored" << row->id();
        }
    }
    if (opened) {
        if (!db.commit())
            qWarning() << "FileReceive progress not stored" << db.lastError().text();
        db.close();
    }
}

bool FileReceiveTable::storeRow(FileReceive_VModel &row)
{
    DbSession session(m_database);
    session.setOpenClose(false);
    if (row.id() > 0) {
        if (session.update(row))
            return true;
        qWarning() << "FileReceive row not stored" << row.id();
        return false;
    }
    qlonglong id = 0;
    if (!session.insert(row, &id)) {
        qWarning() << "FileReceive row not inserted" << row.receivedName();
        return false;
    }
    row.setId(id);
    return true;
}

void FileReceiveTable::storeColumns(FileReceive_VModel &row, const QStringList &columns)
{
    if (!DbSession(m_database).update(row, columns))
        qWarning() << "FileReceive row not stored" << row.id() << columns;
}

// ---- marking rows deleted from a job ----

FileReceiveTable::DeleteMarks::DeleteMarks(const QString &databasePath) : m_name(jobConnectionName("fileReceiveDelete"))
{
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_database.setDatabaseName(databasePath);
    m_open = m_database.open();
    qDebug() << "db opened" << m_open;
    if (!m_open)
        return;
    m_database.transaction();
    m_query = std::make_unique<QSqlQuery>(m_database);
    m_query->prepare(QStringLiteral("update FileReceive set isDeleted = :isDeleted where id = :id"));
}

FileReceiveTable::DeleteMarks::~DeleteMarks()
{
    m_query.reset();
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool FileReceiveTable::DeleteMarks::mark(qlonglong id)
{
    if (!m_open)
        return false;
    m_query->bindValue(QStringLiteral(":isDeleted"), true);
    m_query->bindValue(QStringLiteral(":id"), id);
    if (m_query->exec())
        return true;
    qWarning() << "fileDelete update" << m_query->lastError().text();
    return false;
}

bool FileReceiveTable::DeleteMarks::commit()
{
    if (!m_open)
        return false;
    m_query->finish();
    if (m_database.commit())
        return true;
    qWarning() << "fileDelete commit" << m_database.lastError().text();
    return false;
}
