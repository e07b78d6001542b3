#pragma once

#include "classroom/central/collection/FileCollection_VModel.h"
#include "classroom/central/collection/IFileCollectionPage.h"
#include "core/GeneralListModel.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QSqlDatabase>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <tuple>

class FileCollectionModule;
class IFileHostClaim;
class SeatDispatchService;

// The collected-files page: the stored uploads newest first, twenty at a time, with search
// conditions, live rows of running uploads (through the collection module), save, open and
// deletion of single files or, in the background, of the selected ones.
class FileCollection_PageVModel : public QThread, public IFileCollectionPage
{
    Q_OBJECT
    Q_PROPERTY(QVariant fileCollections READ fileCollections CONSTANT)
    Q_PROPERTY(bool endOfData READ endOfData NOTIFY endOfDataChanged)
    Q_PROPERTY(QString identityStr READ identityStr WRITE setIdentityStr NOTIFY identityStrChanged)
    Q_PROPERTY(QString seatName READ seatName WRITE setSeatName NOTIFY seatNameChanged)
    Q_PROPERTY(bool moreCondition READ moreCondition WRITE setMoreCondition NOTIFY moreConditionChanged)
    Q_PROPERTY(QString beginDate READ beginDate WRITE setBeginDate NOTIFY beginDateChanged)
    Q_PROPERTY(QString endDate READ endDate WRITE setEndDate NOTIFY endDateChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString searchIdentityStr READ searchIdentityStr NOTIFY searchIdentityStrChanged)
    Q_PROPERTY(QString searchSeatName READ searchSeatName NOTIFY searchSeatNameChanged)
    Q_PROPERTY(bool searchMoreCondition READ searchMoreCondition NOTIFY searchMoreConditionChanged)
    Q_PROPERTY(QString searchBeginDate READ searchBeginDate NOTIFY searchBeginDateChanged)
    Q_PROPERTY(QString searchEndDate READ searchEndDate NOTIFY searchEndDateChanged)
    Q_PROPERTY(QString searchFileName READ searchFileName NOTIFY searchFileNameChanged)
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)
public:
    static constexpr int PageSize = 20;

    explicit FileCollection_PageVModel(QObject *parent = nullptr);
    ~FileCollection_PageVModel() override;

    // What the page works with. componentLoad takes the singletons from the QML engine and the
    // folders and database from the storage service; tests hand them in here instead.
    struct Services
    {
        FileCollectionModule *collection = nullptr;
        std::function<bool()> sessionStarted;
        IFileHostClaim *host = nullptr;
        QSqlDatabase database; // the shared handle, GUI thread
        QString databasePath;  // each background job opens its own connection on it
        QString collectionDir; // the host's FileCollection folder
        QString collectDir;    // the user's copies
    };
    void setServices(const Services &services);

    QVariant fileCollections() { return m_model->toVariant(); }
    const QList<FileCollection_VModel *> &rows() const { return m_rows; }
    bool endOfData() const { return m_endOfData; }
    QString identityStr() const { return m_identityStr; }
    void setIdentityStr(const QString &v) { m_identityStr = v; emit identityStrChanged(); }
    QString seatName() const { return m_seatName; }
    void setSeatName(const QString &v) { m_seatName = v; emit seatNameChanged(); }
    bool moreCondition() const { return m_moreCondition; }
    void setMoreCondition(bool v) { m_moreCondition = v; emit moreConditionChanged(); }
    QString beginDate() const { return m_beginDate; }
    void setBeginDate(const QString &v) { m_beginDate = v; emit beginDateChanged(); }
    QString endDate() const { return m_endDate; }
    void setEndDate(const QString &v) { m_endDate = v; emit endDateChanged(); }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &v) { m_fileName = v; emit fileNameChanged(); }
    QString searchIdentityStr() const { return m_searchIdentityStr; }
    QString searchSeatName() const { return m_searchSeatName; }
    bool searchMoreCondition() const { return m_searchMoreCondition; }
    QString searchBeginDate() const { return m_searchBeginDate; }
    QString searchEndDate() const { return m_searchEndDate; }
    QString searchFileName() const { return m_searchFileName; }
    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }
    bool isDeleting() const { return m_isDeleting; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void componentUnload();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pulldown();
    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE void selectItem(int index, bool flag);
    Q_INVOKABLE void deleteFiles();
    Q_INVOKABLE void stopDeleting();
    Q_INVOKABLE void deleteSingleFile(qlonglong id);
    // The copies answer whether the copy was made.
    Q_INVOKABLE bool saveAs(qlonglong id, QString path);
    Q_INVOKABLE bool saveOrOpen(qlonglong id);
    Q_INVOKABLE bool reSave(qlonglong id);

    FileCollection_VModel *findRow(const UploadEvent &event) override;
    bool acceptRow(FileCollection_VModel *row) override;
    void updateRow(int position, const QList<int> &roles) override;

    // The collected file of a row and its sidecar; empty when the stored names do not make a path
    // inside the collection folder.
    QString collectedPath(const FileCollection_VModel &row) const;
    QString sidecarPath(const FileCollection_VModel &row) const;
    QString userCopyPath(const FileCollection_VModel &row) const;

signals:
    void endOfDataChanged();
    void identityStrChanged();
    void seatNameChanged();
    void moreConditionChanged();
    void beginDateChanged();
    void endDateChanged();
    void fileNameChanged();
    void searchIdentityStrChanged();
    void searchSeatNameChanged();
    void searchMoreConditionChanged();
    void searchBeginDateChanged();
    void searchEndDateChanged();
    void searchFileNameChanged();
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();
    void isDeletingChanged();

public slots:
    void onDeleteCompleted();

protected:
    // The background deletion: works on the snapshot taken by deleteFiles, never on the rows.
    void run() override;

private:
    using Key = std::tuple<qint64, int, int, QString>;
    static Key keyOf(const UploadEvent &e) { return std::make_tuple(e.identity, e.row, e.column, e.storedName); }
    struct DeleteJob
    {
        qlonglong id = 0;
        QString dataPath;
        QString metaPath;
    };

    void loadPage();
    FileCollection_VModel *rowById(qlonglong id) const;
    bool isComplete(const FileCollection_VModel &row) const;
    bool copyCollected(const FileCollection_VModel &row, const QString &target) const;
    void storeColumn(FileCollection_VModel &row, const QString &column);
    void recomputeChecks();
    void setAllChildrenChecked(bool v);
    void setAnyChildChecked(bool v);
    void setEndOfData(bool v);
    void setDeleting(bool v);
    void applyDeleted();
    void compact();
    void renumber();
    void clearRows();

    Services m_services;
    QList<FileCollection_VModel *> m_rows; // owned
    std::unique_ptr<GeneralListModel<FileCollection_VModel>> m_model;
    QMap<Key, FileCollection_VModel *> m_keys;
    bool m_endOfData = false;
    QString m_identityStr, m_seatName, m_beginDate, m_endDate, m_fileName;
    bool m_moreCondition = false;
    QString m_searchIdentityStr, m_searchSeatName, m_searchBeginDate, m_searchEndDate, m_searchFileName;
    bool m_searchMoreCondition = false;
    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
    bool m_isDeleting = false;
    qint64 m_identityFilter = 0;
    qint64 m_beginFilter = 0;
    qint64 m_endFilter = 0;

    // The deletion job: its snapshot is written before the thread starts and read only by it; its
    // results are read by the GUI thread once the thread has ended.
    QList<DeleteJob> m_jobs;
    QMutex m_doneMutex; // guards m_deletedIds
    QList<qlonglong> m_deletedIds;
    std::atomic<bool> m_stopJob{false};
    QMetaObject::Connection m_finishedConnection;
};
