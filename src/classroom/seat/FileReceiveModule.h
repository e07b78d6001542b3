#pragma once

#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/FileReceiveTable.h"
#include "classroom/seat/FileReceive_VModel.h"
#include "classroom/seat/ReceivedFileActions.h"
#include "core/GeneralListModel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FileReceiveHelper;
class MenuConsolePart;
class FileStock;
class Notice_Floating;

// The seat's received-files list: every file a distribution round delivered, newest round first.
// It is the receive page's face (its properties and calls), filters the list, keeps the check
// boxes and follows the receiver's progress while a round runs. The stored rows are the table's
// (FileReceiveTable), what is done with a row's files the actions' (ReceivedFileActions); the list
// runs the table's load and the actions' delete job on its own thread.
class FileReceiveModule : public QThread, public ISeatActivity
{
    Q_OBJECT
    Q_PROPERTY(int stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QVariant displayedFiles READ displayedFiles CONSTANT)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY fileCountChanged)
    Q_PROPERTY(QString fileFilter READ fileFilter NOTIFY fileFilterChanged)
    Q_PROPERTY(bool fileInitializing READ fileInitializing NOTIFY fileInitializingChanged)
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
    Q_PROPERTY(bool isFileDeleting READ isFileDeleting NOTIFY isFileDeletingChanged)
public:
    // What the list needs of one file of the round, read from the receiver's file stock.
    struct ReceivedStock
    {
        QByteArray md5;    // 16 bytes
        QByteArray sha256; // 32 bytes
        QString name;      // as the central sent it
        qint64 size = 0;
        qint64 receivedBytes = 0;
        quint32 pieceCount = 0;
    };

    // What the list works with. By default the receiver given at construction and the process's
    // storage (resolved when the list is first loaded); tests hand in their own.
    struct Services
    {
        QSqlDatabase database; // the shared handle, GUI thread
        QString databasePath;  // each job opens a connection of its own on it
        QString receiveDir;    // the received-files folder ("FileReceive")
        QString contentDir;    // the user's receive folder, where copies are saved
        std::function<std::optional<ReceivedStock>(uint identity)> findStock;
        std::function<int()> stage;
        std::function<void(const QString &folder)> setFolder;
        std::function<qint64()> clock; // wall-clock milliseconds since the epoch
        std::function<bool(const QUrl &url)> openUrl;
        std::function<void(const QString &path, const QString &title)> share;
    };

    static constexpr int PieceSize = 1280;

    // What the list keeps of a stock of the receiver's stores.
    static ReceivedStock receivedStockOf(const FileStock &stock);
    // Points the receiver's parts of the services (stocks, stage, folder) at `helper`.
    static void bindReceiver(Services &services, FileReceiveHelper *helper);

    explicit FileReceiveModule(FileReceiveHelper *helper, QObject *parent = nullptr);
    ~FileReceiveModule() override;

    void setServices(const Services &services);
    // Where saving a file tells its outcome (the console's notices); may stay null.
    void setNotice(Notice_Floating *notice) { m_actions.setNotice(notice); }
    const Services &services() const { return m_services; }

    // Starts loading the stored rows (nothing while a load runs).
    void initialize();
    // Stops a running job and, for a load, drops every row held; quiet announces nothing.
    void release(bool quiet);

    // A distribution round opens (command 71) or ends (command 70 with kind 5, or the link ends).
    void Begin(const std::vector<quint32> &identities, quint32 activityNumber = 0);
    void End();

    // The console a round's opening turns to the received-files page; may stay null.
    void setConsole(MenuConsolePart *console) { m_console = console; }
    // In the seat's session (ISeatActivity): the round's commands (19, 51 to 53, 56, 71; the
    // receiver's part of them), its end (70 with kind 5) and the login's end. The screen and power
    // reports pause while a round runs.
    void takeRoutes(SeatAgentService &session) override;
    void tearDown() override;

    int stage() const { return m_stage; }
    QVariant displayedFiles() { return m_model->toVariant(); }
    int fileCount() const { return m_fileCount; }
    QString fileFilter() const { return m_fileFilter; }
    // Read by the seat link's readiness test from another thread.
    bool fileInitializing() const { return m_fileInitializing.load(); }
    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }
    bool isFileDeleting() const { return m_isFileDeleting; }

    Q_INVOKABLE void filtering(QString txt);
    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE void changeItemCheck(int displayIndex, bool flag);
    Q_INVOKABLE void deleteSelectedFiles();
    Q_INVOKABLE void stopDeleteFiles();
    Q_INVOKABLE void deleteSingleFile(qlonglong id);
    Q_INVOKABLE void share(qlonglong id);
    Q_INVOKABLE void saveAs(qlonglong id, QString path);
    Q_INVOKABLE void saveOrOpen(qlonglong id);
    Q_INVOKABLE bool reSave(qlonglong id);

    const QList<FileReceive_VModel *> &allRows() const { return m_allRows; }
    const QList<FileReceive_VModel *> &shownRows() const { return m_shownRows; }
    // The received data of a row, its progress file and its saved copy; empty when the stored
    // values do not name a file inside the folder they belong to.
    QString dataPath(const FileReceiveDBModel &row) const { return m_actions.dataPath(row); }
    QString metaPath(const FileReceiveDBModel &row) const { return m_actions.metaPath(row); }
    QString savedPath(const FileReceiveDBModel &row) const { return m_actions.savedPath(row); }

    // Runs on the job thread after each row the delete job has deleted, with the count so far.
    void setDeleteStepHook(std::function<void(int deleted)> hook) { m_actions.setDeleteStepHook(std::move(hook)); }
    bool deleteStopRequested() const { return m_actions.deleteStopRequested(); }

signals:
    void stageChanged();
    void fileCountChanged();
    void fileFilterChanged();
    void fileInitializingChanged();
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();
    void isFileDeletingChanged();
    void beginReceive();

public slots:
    void onStaged();
    void onFileProgressed(uint identity, uint packetCount, qlonglong currentSize);
    void onInitFinished();
    void onDeleteFinished();

protected:
    // The load or the delete job, chosen by m_job; neither touches the lists.
    void run() override;

private:
    enum class Job { None, Load, Delete };

    static Services defaultServices(FileReceiveHelper *helper);
    void resolveServices();
    bool roundCanStart() const;
    void startProcess();
    void stopProcess(bool quiet);
    FileReceive_VModel *rowById(qlonglong id) const;
    FileReceive_VModel *shownRowById(qlonglong id) const;
    FileReceive_VModel *roundRow(uint identity);
    bool sharesContent(const FileReceive_VModel &row, const QList<FileReceive_VModel *> &leaving) const;
    void enterName(FileReceive_VModel *row);
    void dropName(FileReceive_VModel *row);
    void rowChanged(const FileReceive_VModel *row, const QVector<int> &roles = {});
    void applyDeleted();
    void rebuildShown();
    void renumber();
    void clearRows();
    void recomputeChecks();
    void setAllChildrenChecked(bool v);
    void setAnyChildChecked(bool v);
    void setFileInitializing(bool v);
    void setFileDeleting(bool v);
    void updateFileCount();
    void connectHelper();
    void disconnectHelper();

    FileReceiveHelper *m_helper;
    MenuConsolePart *m_console = nullptr;
    Services m_services;
    bool m_servicesSet = false;
    FileReceiveTable m_table;
    ReceivedFileActions m_actions{m_table};

    int m_stage = 0;
    QList<FileReceive_VModel *> m_allRows; // owned
    QList<FileReceive_VModel *> m_shownRows;
    std::unique_ptr<GeneralListModel<FileReceive_VModel>> m_model;
    int m_fileCount = 0;
    QString m_fileFilter;
    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
    bool m_isFileDeleting = false;
    std::atomic<bool> m_fileInitializing{false};
    // content key -> received name -> row; one row per content and received name.
    QHash<QByteArray, QHash<QString, FileReceive_VModel *>> m_nameIndex;

    // The running round.
    int m_expectedCount = 0;
    QList<uint> m_roundIdentities;
    QMap<uint, ReceivedStock> m_roundStocks;
    QMap<uint, FileReceive_VModel *> m_roundItems;
    FileReceive_VModel *m_lastFound = nullptr;
    bool m_startPending = false; // the round's rows wait for a job to end
    QList<QMetaObject::Connection> m_helperConnections;

    qint64 m_nextRound = 1;
    qint64 m_numberCounter = 0;

    // The job on this thread: the table's load, whose rows the GUI thread reads once the thread
    // has ended, or the actions' delete job.
    Job m_job = Job::None;
    QList<QVariantList> m_loaded;
    QMetaObject::Connection m_finishedConnection;
};
