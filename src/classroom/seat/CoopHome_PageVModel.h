#pragma once

#include "classroom/seat/ISeatLoginPage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ApplyModule;
class FtpDownloadWorker;
class Notice_Floating;
class SeatAgentService;
class SeatDnsModule;
class SeatLoginPart;

// The seat's home page: the chosen central's seat chart (found locally or downloaded), the version
// check before connecting, the class announcement and the student's requests.
class CoopHome_PageVModel : public QObject, public ISeatLoginPage
{
    Q_OBJECT
    Q_PROPERTY(bool querying READ querying NOTIFY queryingChanged)
    Q_PROPERTY(QString queryKey READ queryKey NOTIFY queryKeyChanged)
    Q_PROPERTY(bool announcementDisplayed READ announcementDisplayed WRITE setAnnouncementDisplayed NOTIFY
                   announcementDisplayedChanged)
    Q_PROPERTY(QString announcementTitle READ announcementTitle NOTIFY announcementTitleChanged)
    Q_PROPERTY(QString announcementContent READ announcementContent NOTIFY announcementContentChanged)
    Q_PROPERTY(bool isDesktop READ isDesktop CONSTANT)
public:
    explicit CoopHome_PageVModel(QObject *parent = nullptr);
    ~CoopHome_PageVModel() override;

    bool querying() const { return m_querying; }
    QString queryKey() const { return m_queryKey; }
    bool announcementDisplayed() const { return m_announcementDisplayed; }
    void setAnnouncementDisplayed(bool displayed);
    QString announcementTitle() const { return m_announcementTitle; }
    QString announcementContent() const { return m_announcementContent; }
    bool isDesktop() const { return true; }

    // The services this page works with; without them componentLoad takes the QML singletons.
    void setParts(SeatLoginPart *loginPart, ApplyModule *apply, SeatDnsModule *dns, SeatAgentService *agent,
                  Notice_Floating *notice);
    // The "FtpClient" folder (the data catalog's unless a test sets another).
    void setFtpClientDir(const QString &dir) { m_ftpClientDir = dir; }
    bool isDownloading() const { return m_download != nullptr; }
    // Forgets that the remembered login values were loaded (a new process run, for tests).
    static void resetLoginInfoLoaded();

    void onAnnouncementReady() override;

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void componentUnload();
    Q_INVOKABLE void loginInfoInit();
    Q_INVOKABLE void queryBegin();
    Q_INVOKABLE void queryEnd();
    Q_INVOKABLE void handsup();
    Q_INVOKABLE void nameApply();
    Q_INVOKABLE void nameCancel();
    Q_INVOKABLE bool versionCheck(int index);
    Q_INVOKABLE void downloadOpen();

signals:
    void queryingChanged();
    void queryKeyChanged();
    void announcementDisplayedChanged();
    void announcementTitleChanged();
    void announcementContentChanged();

public slots:
    void onDownloadFinished();

private:
    QString ftpClientDir();
    void takeSingletons();
    void loadRemembered();
    void setQuerying(bool querying);
    // Loads the chart when its side file records it complete.
    bool loadCompleteChart(const QString &key);
    void dropDownload();

    QPointer<SeatLoginPart> m_loginPart;
    QPointer<ApplyModule> m_apply;
    QPointer<SeatDnsModule> m_dns;
    QPointer<SeatAgentService> m_agent;
    QPointer<Notice_Floating> m_notice;
    FtpDownloadWorker *m_download = nullptr;
    QString m_ftpClientDir;
    bool m_querying = false;
    QString m_queryKey;
    bool m_announcementDisplayed = false;
    QString m_announcementTitle;
    QString m_announcementContent;
};
