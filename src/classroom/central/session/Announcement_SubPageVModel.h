#pragma once

#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/SeatDispatchService.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>

class AnnouncementHelper;
class HistoryDBModel;
class FtpHostWorker;
class LogGlobal;

// The central's announcement page: the teacher's announcements (History rows of type 1, most
// recent first; each text in a file named by its content key in the published folder), their
// editor, and the choice of the one displayed, which goes to every seat while a session runs.
class Announcement_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList announcements READ announcements NOTIFY announcementsChanged)
    Q_PROPERTY(QString displayedAnnouncementTag READ displayedAnnouncementTag NOTIFY displayedAnnouncementTagChanged)
    Q_PROPERTY(QString displayedAnnouncementTitle READ displayedAnnouncementTitle NOTIFY displayedAnnouncementTitleChanged)
    Q_PROPERTY(QString displayedAnnouncementContent READ displayedAnnouncementContent NOTIFY
                   displayedAnnouncementContentChanged)
    Q_PROPERTY(qlonglong editAnnouncementId READ editAnnouncementId NOTIFY editAnnouncementIdChanged)
    Q_PROPERTY(QString editAnnouncementTag READ editAnnouncementTag WRITE setEditAnnouncementTag NOTIFY
                   editAnnouncementTagChanged)
    Q_PROPERTY(QString editAnnouncementTitle READ editAnnouncementTitle WRITE setEditAnnouncementTitle NOTIFY
                   editAnnouncementTitleChanged)
    Q_PROPERTY(QString editAnnouncementContent READ editAnnouncementContent WRITE setEditAnnouncementContent NOTIFY
                   editAnnouncementContentChanged)
public:
    static constexpr int HistoryType = 1;

    explicit Announcement_SubPageVModel(QObject *parent = nullptr);
    ~Announcement_SubPageVModel() override;

    // Set-up for a page not made by QML, before componentLoad: the session service and roster
    // (otherwise the QML singletons), the session writer (otherwise the process's), the database
    // and the published folder (otherwise the storage's) and the file host (otherwise the one
    // the argument part holds).
    void setServices(SeatDispatchService *dispatch, MemberPart *roster);
    void setLog(LogGlobal *log) { m_log = log; }
    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    void setRootFolder(const QString &folder) { m_root = folder; }
    void setFileHost(FtpHostWorker *host) { m_fileHost = host; }

    QVariantList announcements() const;
    const QList<HistoryDBModel *> &rows() const { return m_rows; }
    QString displayedAnnouncementTag() const { return m_displayedTag; }
    QString displayedAnnouncementTitle() const { return m_displayedTitle; }
    QString displayedAnnouncementContent() const { return m_displayedContent; }
    qlonglong editAnnouncementId() const { return m_editId; }
    QString editAnnouncementTag() const { return m_editTag; }
    void setEditAnnouncementTag(const QString &value);
    QString editAnnouncementTitle() const { return m_editTitle; }
    void setEditAnnouncementTitle(const QString &value);
    QString editAnnouncementContent() const { return m_editContent; }
    void setEditAnnouncementContent(const QString &value);

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void loadAnnouncement(int index);
    Q_INVOKABLE void unloadAnnouncement(int index);
    Q_INVOKABLE void editAnnouncement(qlonglong id);
    Q_INVOKABLE void saveAnnouncement();
    Q_INVOKABLE void deleteAnnouncement(qlonglong id);

signals:
    void announcementsChanged();
    void displayedAnnouncementTagChanged();
    void displayedAnnouncementTitleChanged();
    void displayedAnnouncementContentChanged();
    void editAnnouncementIdChanged();
    void editAnnouncementTagChanged();
    void editAnnouncementTitleChanged();
    void editAnnouncementContentChanged();

private:
    QSqlDatabase database() const;
    bool sessionRunning() const;
    void publish(const QString &key);
    void refreshList();
    void clearRows();
    HistoryDBModel *rowById(qlonglong id) const;
    bool storeColumns(HistoryDBModel &row, const QStringList &columns);
    void releaseIfUnlisted(const QString &key);
    void clearDisplayed();

    QPointer<SeatDispatchService> m_dispatch;
    QPointer<MemberPart> m_roster;
    LogGlobal *m_log = nullptr;
    QSqlDatabase m_db;
    QString m_root;
    FtpHostWorker *m_fileHost = nullptr;
    std::unique_ptr<AnnouncementHelper> m_store;
    QList<HistoryDBModel *> m_rows; // owned
    qlonglong m_displayedId = 0;
    QString m_displayedTag;
    QString m_displayedTitle;
    QString m_displayedContent;
    qlonglong m_editId = 0;
    QString m_editTag;
    QString m_editTitle;
    QString m_editContent;
};
