#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <map>
#include <memory>

class CentralSeat_VModel;
class DistributeFile_VModel;
class FileDistributeHelper;
class FtpHostWorker;
class MemberPart;
class SeatHostWorker;
class IVideoSync;

// The teacher's file distribution activity: it holds activity kind 5 while its view is shown,
// keeps the files of the next round (at most five) and the target seats, starts and ends rounds
// through the distribution driver, keeps the seats' uploads paused on the file host while pieces
// are multicast, and opens a distributed video for synchronised playback. The screen tools hand
// their pictures in through enter and fileAppend. GUI thread only; every call outside its state
// does nothing.
class FileDistributeModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool displayed READ displayed NOTIFY displayedChanged)
    // What keeps the distribution page from opening (another activity running): the greyed
    // button's tool tip.
    Q_PROPERTY(QString heldBy READ heldBy NOTIFY heldByChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(QString defaultFolder READ defaultFolder NOTIFY defaultFolderChanged)
    Q_PROPERTY(QVariantList files READ files NOTIFY filesChanged)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY fileCountChanged)
    Q_PROPERTY(int fileMaxCount READ fileMaxCount CONSTANT)
    Q_PROPERTY(bool offLineToFinish READ offLineToFinish NOTIFY offLineToFinishChanged)
    Q_PROPERTY(bool checkToFinish READ checkToFinish NOTIFY checkToFinishChanged)
    Q_PROPERTY(QVariantList distributeSeats READ distributeSeats NOTIFY distributeSeatsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY completedCountChanged)
public:
    static constexpr int FileMaxCount = 5;

    // None of the services is owned; files (the upload seat table) and videoSync may be null.
    FileDistributeModule(SeatHostWorker *seatHost, FtpHostWorker *files, FileDistributeHelper *driver,
                         MemberPart *roster, IVideoSync *videoSync, QObject *parent = nullptr);
    ~FileDistributeModule() override;

    bool displayed() const;
    QString heldBy() const;
    bool started() const { return m_started; }
    QString defaultFolder() const;
    QVariantList files() const;
    int fileCount() const { return m_fileCount; }
    int fileMaxCount() const { return FileMaxCount; }
    bool offLineToFinish() const;
    bool checkToFinish() const;
    QVariantList distributeSeats() const;
    int totalCount() const { return m_totalCount; }
    int completedCount() const { return m_completedCount; }

    // The files in the order they were added, and the target seats (row, then column).
    QList<DistributeFile_VModel *> fileList() const;
    QList<CentralSeat_VModel *> seatList() const;

    Q_INVOKABLE void fileAppend(const QString &path);
    Q_INVOKABLE void fileRemove(uint identity);
    Q_INVOKABLE void fileClear();
    Q_INVOKABLE void enter(bool checkToFinish);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void begin();
    Q_INVOKABLE void videoSync(uint identity);
    Q_INVOKABLE void end();
    Q_INVOKABLE void leave();

    // In the class session: the seats' reports are the driver's (the session hands them on, on
    // every tick while the page holds the link's activity kind); the session's end ends the round.
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &) override {}
    bool needsTicks() const override { return kindRunning(); }
    void sessionEnded() override { end(); }
    Q_INVOKABLE bool changeOffLineToFinish(bool flag);
    Q_INVOKABLE bool changeCheckToFinish(bool flag);

    // A path as the pages hand it (a "file:" address or a plain path) as the local file it names,
    // links followed; empty unless that is a regular readable file.
    static QString resolveLocalFile(const QString &path);

signals:
    void displayedChanged();
    void heldByChanged();
    void startedChanged();
    void defaultFolderChanged();
    void filesChanged();
    void fileCountChanged();
    void offLineToFinishChanged();
    void checkToFinishChanged();
    void distributeSeatsChanged();
    void totalCountChanged();
    void completedCountChanged();

public slots:
    void onCheckToFinished();
    void onCompletedCountChanged(int count);
    void onCompensationEntered();

private:
    bool kindRunning() const;
    void setStarted(bool flag);
    void setDisplayed(bool flag);
    void updateFileCount();
    void connectDriver();
    void disconnectDriver();
    // Drops target seats whose tiles the roster has deleted (the session stopped).
    void onRosterChanged();
    void setTargets(const QList<CentralSeat_VModel *> &seats);
    void markTargets(bool pause);

    SeatHostWorker *const m_seatHost;
    FtpHostWorker *const m_files;
    FileDistributeHelper *const m_driver;
    MemberPart *const m_roster;
    IVideoSync *const m_videoSync;

    // Keyed by identity; m_order keeps the same files in the order they were added.
    std::map<uint, std::unique_ptr<DistributeFile_VModel>> m_fileMap;
    QList<DistributeFile_VModel *> m_order;
    // The view is shown: kind 5 was claimed by enter and not yet released by leave. A session
    // started meanwhile clears the kind without telling anyone; leave still closes the view then.
    bool m_displayed = false;
    bool m_started = false;
    int m_beginCount = 0;
    int m_fileCount = 0;
    int m_totalCount = 0;
    int m_completedCount = 0;
    // The tiles belong to the roster, which deletes them when the session stops.
    QList<QPointer<CentralSeat_VModel>> m_targets;
    int m_entryCounter = 0;
    QList<QMetaObject::Connection> m_driverLinks;
};
