#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class FileReceiveDBModel;
class FileReceiveTable;
class FileReceive_VModel;
class Notice_Floating;

// What the seat's received-files page does with the files of a row: where its received data, its
// progress file and its saved copy lie (only ever inside their folders), saving a copy under a free
// name, saving it again, saving as, opening, sharing, and deleting the files of one row or, as a
// job on the list's thread, of the checked rows. Row changes are stored in the table and reported
// to the list, which shows them.
class ReceivedFileActions
{
public:
    // The receiver's folder inside the received-files folder.
    static constexpr const char *DefaultFolder = "Default";

    // One row as the delete job sees it, taken on the GUI thread before the job starts.
    struct DeleteEntry
    {
        qlonglong id = 0;
        bool inRound = false;
        QString dataPath; // empty when another row keeps the same content
        QString metaPath;
        QString savedPath; // empty when not saved
    };

    explicit ReceivedFileActions(FileReceiveTable &table) : m_table(table) {}

    // The received-files folder ("FileReceive") and the user's receive folder for saved copies.
    void setFolders(const QString &receiveDir, const QString &contentDir);
    void setDesktop(std::function<bool(const QUrl &url)> openUrl,
                    std::function<void(const QString &path, const QString &title)> share);
    // Told of every row an action changed.
    void setRowChanged(std::function<void(const FileReceive_VModel *row)> rowChanged);
    // Where saving a file tells its outcome (the console's notices); may stay null.
    void setNotice(Notice_Floating *notice) { m_notice = notice; }

    // The received data of a row, its progress file and its saved copy; empty when the stored
    // values do not name a file inside the folder they belong to.
    QString dataPath(const FileReceiveDBModel &row) const;
    QString metaPath(const FileReceiveDBModel &row) const;
    QString savedPath(const FileReceiveDBModel &row) const;

    // Complete files only. An unsaved file is saved; a saved one opens, or, when its copy is gone,
    // becomes unsaved.
    void saveOrOpen(FileReceive_VModel &row);
    // Saves the copy again (or for the first time); false when there is none afterwards.
    bool reSave(FileReceive_VModel &row);
    // Copies the data to a file the user chose; an existing file is not overwritten.
    void saveAs(const FileReceive_VModel &row, const QString &path);
    void share(const FileReceive_VModel &row);
    // Removes the files of a row that leaves the list and marks it deleted; its data stays when
    // keepData (another row holds the same content). False, with nothing marked, when the data
    // cannot be removed.
    bool deleteFiles(FileReceive_VModel &row, bool keepData);

    // The delete job: prepared on the GUI thread, run on the list's job thread, its result taken
    // back on the GUI thread once the thread has ended.
    DeleteEntry deleteEntry(const FileReceive_VModel &row) const;
    void prepareDelete(QList<DeleteEntry> entries);
    void runDelete();
    void stopDelete() { m_stopDelete = true; }
    bool deleteStopRequested() const { return m_stopDelete.load(); }
    // The ids the job deleted; clears the job.
    QList<qlonglong> takeDeleted();
    // Runs on the job thread after each row the job has deleted, with the count so far.
    void setDeleteStepHook(std::function<void(int deleted)> hook) { m_deleteStepHook = std::move(hook); }

private:
    bool saveFresh(FileReceive_VModel &row);
    void unsave(FileReceive_VModel &row);
    void changed(const FileReceive_VModel &row) const;
    // Tells the user where a save put the file, or that it failed.
    void tellSaved(bool saved, const QString &path) const;

    FileReceiveTable &m_table;
    QString m_receiveDir;
    QString m_contentDir;
    std::function<bool(const QUrl &)> m_openUrl;
    std::function<void(const QString &, const QString &)> m_share;
    std::function<void(const FileReceive_VModel *)> m_rowChanged;
    Notice_Floating *m_notice = nullptr;

    // The delete job's input is written before the thread starts and read only by it.
    QList<DeleteEntry> m_deleteEntries;
    QMutex m_deletedMutex; // guards m_deletedIds
    QList<qlonglong> m_deletedIds;
    std::atomic<bool> m_stopDelete{false};
    std::function<void(int)> m_deleteStepHook;
};
