#pragma once

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <memory>

class FileReceive_VModel;
class QSqlQuery;

// The seat's stored received files, table FileReceive. The GUI thread writes through the shared
// handle; the load and delete jobs of the received-files list open a connection of their own on
// the database file, on their thread.
class FileReceiveTable
{
public:
    void setDatabase(const QSqlDatabase &database, const QString &path);
    QString databasePath() const { return m_path; }

    // Job thread: the stored values of every row not deleted, newest round first, in the order of
    // FileReceiveDBModel::columnNames(); stops early when keepGoing clears.
    QList<QVariantList> loadRows(const std::atomic<bool> &keepGoing) const;
    // A row of the list made from stored values, with the keys the list finds it by.
    static FileReceive_VModel *rowFromValues(const QStringList &columns, const QVariantList &values);

    // Ids of deleted rows free to be used again; `held` are ids the list still holds.
    QList<qlonglong> reusableIds(const QSet<qlonglong> &held) const;
    // A round's new and refreshed rows, in the given order (new rows take ids in that order), in
    // one transaction.
    void storeRound(const QList<FileReceive_VModel *> &rows);
    // The progress of those rows that changed since it was last written, in one transaction.
    void storeProgress(const QList<FileReceive_VModel *> &rows);
    // The given columns of a stored row, all of them when none are named.
    void storeColumns(FileReceive_VModel &row, const QStringList &columns);

    // Marks rows deleted from a job thread, on a connection of its own, in one transaction that
    // commit ends; nothing is marked when the database does not open.
    class DeleteMarks
    {
    public:
        explicit DeleteMarks(const QString &databasePath);
        ~DeleteMarks();
        DeleteMarks(const DeleteMarks &) = delete;
        DeleteMarks &operator=(const DeleteMarks &) = delete;

        bool isOpen() const { return m_open; }
        bool mark(qlonglong id);
        bool commit();

    private:
        QString m_name;
        QSqlDatabase m_database;
        std::unique_ptr<QSqlQuery> m_query;
        bool m_open = false;
    };

private:
    bool storeRow(FileReceive_VModel &row);

    QSqlDatabase m_database; // the shared handle, GUI thread
    QString m_path;
};
