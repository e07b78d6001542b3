#pragma once

#include <QList>
#include <QSqlDatabase>

class HistoryDBModel;

// Save, restore and load of the History lists. Soft-deleted rows of a type are reused before a new
// row is inserted; each call opens its own handle and closes it again.
class HistoryHelper
{
public:
    virtual ~HistoryHelper() = default;

    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    QSqlDatabase database() const { return m_db; }

    // The row's id after the save, 0 when it could not be stored.
    qlonglong save(HistoryDBModel &row);
    bool restoreType(int type);
    // Prepends the type's visible rows to the list, most recent first; the caller owns them. With
    // renumber, the stored numbers run 1, 2, ... from the least recent row on. On failure the list
    // is left as it was.
    bool loadByType(int type, QList<HistoryDBModel *> &list, bool renumber);

    // Announcement keys (type 1), seat keys (4) and published seat-chart names (5) become file names:
    // anything but a content key is cleared.
    static void checkFileKey(HistoryDBModel &row);

private:
    QSqlDatabase m_db;
};
