#include "classroom/seat/CoopHome_PageVModel.h"

#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "files/client/FtpDownloadWorker.h"
#include "core/AppConst.h"
#include "core/Notice_Floating.h"
#include "core/StorageGlobal.h"
#include "files/link/DownloadResumeRecord.h"
#include "history/AnnouncementHelper.h"
#include "history/ContentKey.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QQmlEngine>
#include <QUrl>

namespace {
// The remembered login values are read once per process run, at the first showing of the page.
bool loginInfoLoaded = false;

constexpr qint64 DownloadValue = 30000;

template<typename T>
T *singleton(QQmlEngine *engine, const char *name)
{
    if (!engine)
        return nullptr;
    const int id = qmlTypeId(name, 1, 0, name);
    return id < 0 ? nullptr : engine->singletonInstance<T *>(id);
}
} // namespace

CoopHome_PageVModel::CoopHome_PageVModel(QObject *parent) : QObject(parent)
{
}

CoopHome_PageVModel::~CoopHome_PageVModel()
{
    if (m_loginPart)
        m_loginPart->setLoginPage(nullptr);
    dropDownload();
}

void CoopHome_PageVModel::resetLoginInfoLoaded()
{
    loginInfoLoaded = false;
}

void CoopHome_PageVModel::setParts(SeatLoginPart *loginPart, ApplyModule *apply, SeatDnsModule *dns,
                                   SeatAgentService *agent, Notice_Floating *notice)
{
    m_loginPart = loginPart;
    m_apply = apply;
    m_dns = dns;
    m_agent = agent;
    m_notice = notice;
}

QString CoopHome_PageVModel::ftpClientDir()
{
    if (m_ftpClientDir.isEmpty())
        m_ftpClientDir = StorageGlobal::instance().receiveContent()->ftpClientDir();
    return m_ftpClientDir;
}

void CoopHome_PageVModel::takeSingletons()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!m_loginPart)
        m_loginPart = singleton<SeatLoginPart>(engine, "SeatLoginPart");
    if (!m_apply)
        m_apply = singleton<ApplyModule>(engine, "ApplyModule");
    if (!m_dns)
        m_dns = singleton<SeatDnsModule>(engine, "SeatDnsModule");
    if (!m_agent)
        m_agent = singleton<SeatAgentService>(engine, "SeatAgentService");
    if (!m_notice)
        m_notice = singleton<Notice_Floating>(engine, "NoticeConsole_Floating");
}

void CoopHome_PageVModel::setAnnouncementDisplayed(bool displayed)
{
    m_announcementDisplayed = displayed;
    emit announcementDisplayedChanged();
}

void CoopHome_PageVModel::setQuerying(bool querying)
{
    m_querying = querying;
    emit queryingChanged();
}

void CoopHome_PageVModel::loadRemembered()
{
    m_loginPart->loadLoginInfo();
    m_loginPart->loadSeatKey();
    m_loginPart->loadAnnouncementInfo();
    m_loginPart->loadSeatFile(m_loginPart->seatKey());
    loginInfoLoaded = true;
}

void CoopHome_PageVModel::componentLoad()
{
    takeSingletons();
    if (!m_loginPart)
        return;
    m_loginPart->setLoginPage(this);
    if (!loginInfoLoaded)
        loadRemembered();
    onAnnouncementReady();
    if (m_loginPart->announcementLatest())
        setAnnouncementDisplayed(true);
}

void CoopHome_PageVModel::componentUnload()
{
    if (m_loginPart)
        m_loginPart->setLoginPage(nullptr);
}

void CoopHome_PageVModel::loginInfoInit()
{
    if (m_loginPart)
        loadRemembered();
}

void CoopHome_PageVModel::onAnnouncementReady()
{
    if (!m_loginPart)
        return;
    const QString key = m_loginPart->announcementKey();
    if (key.isEmpty()) {
        m_announcementTitle.clear();
        m_announcementContent.clear();
        emit announcementTitleChanged();
        emit announcementContentChanged();
        return;
    }
    if (!ContentKey::isValid(key))
        return;
    const QString path = QDir::cleanPath(ftpClientDir() + QLatin1Char('/') + AppConst::announcementDirName()
                                         + QLatin1Char('/') + key);
    QString title;
    QString content;
    if (!AnnouncementHelper::readFile(path, title, content))
        return;
    m_announcementTitle = title;
    m_announcementContent = content;
    emit announcementTitleChanged();
    emit announcementContentChanged();
    // A new announcement that arrives while the page is shown opens as one does at the page's
    // load: the student sees it without looking for it.
    if (m_loginPart->announcementLatest() && !m_announcementDisplayed)
        setAnnouncementDisplayed(true);
}

bool CoopHome_PageVModel::loadCompleteChart(const QString &key)
{
    DownloadResumeRecord record(ftpClientDir(), AppConst::teamDirName(), key);
    if (!record.load() || !record.isComplete())
        return false;
    m_loginPart->loadSeatFile(key);
    m_loginPart->setShowSeat(true);
    m_queryKey = key;
    emit queryKeyChanged();
    return true;
}

void CoopHome_PageVModel::queryBegin()
{
    DnsParsed_VModel *host = m_dns ? m_dns->activeDns() : nullptr;
    if (!host || !m_loginPart || m_querying)
        return;
    const QString name = host->seatFileName();
    qDebug() << "query file" << name;
    // The name becomes a local file name: only a chart key may.
    if (!ContentKey::isValid(name))
        return;
    if (loadCompleteChart(name))
        return;
    setQuerying(true);
    m_download = new FtpDownloadWorker;
    connect(m_download, &QThread::finished, this, &CoopHome_PageVModel::onDownloadFinished);
    m_download->begin(host->serverIp(), host->ftpPort(), AppConst::teamDirName(), name, 0, 0, ftpClientDir(),
                      AppConst::teamDirName(), name, DownloadValue, true);
}

void CoopHome_PageVModel::onDownloadFinished()
{
    setQuerying(false);
    if (!m_download)
        return;
    // The thread has finished: ending it only publishes its results.
    m_download->end();
    // A download whose side file does not record it complete is ignored without a notice.
    if (m_download->status() == 1)
        loadCompleteChart(m_download->fileName());
    else if (m_notice)
        m_notice->notice(QStringLiteral("警告"), QStringLiteral("获取团队信息失败"), 2, 3000);
    dropDownload();
}

void CoopHome_PageVModel::dropDownload()
{
    if (!m_download)
        return;
    m_download->disconnect(this);
    m_download->end();
    delete m_download;
    m_download = nullptr;
}

void CoopHome_PageVModel::queryEnd()
{
    if (!m_querying)
        return;
    setQuerying(false);
    dropDownload();
}

void CoopHome_PageVModel::handsup()
{
    if (m_apply)
        m_apply->handsup();
}

void CoopHome_PageVModel::nameApply()
{
    if (m_apply)
        m_apply->nameApply();
}

void CoopHome_PageVModel::nameCancel()
{
    if (m_apply)
        m_apply->nameCancel();
}

bool CoopHome_PageVModel::versionCheck(int index)
{
    DnsParsed_VModel *host = (m_dns && index >= 0) ? m_dns->dnsAt(index) : nullptr;
    if (!host)
        return true;
    return host->versions[1] == AppConst::appVersion().minor;
}

void CoopHome_PageVModel::downloadOpen()
{
    QDesktopServices::openUrl(QUrl(AppConst::downloadPageUrl()));
}
