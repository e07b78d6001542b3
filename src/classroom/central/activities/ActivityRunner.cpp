#include "classroom/central/activities/ActivityRunner.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "core/DbSession.h"
#include "core/Notice_Floating.h"
#include "core/StorageGlobal.h"
#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "history/TemplateImagePath.h"
#include "history/TemplateItem.h"
#include "net/wire/BasicCommand.h"
#include "net/link/SeatHostWorker.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int NoticeMs = 5000;

} // namespace

ActivityRunner::ActivityRunner(SeatHostWorker *seatHost, MemberPart *roster)
    : m_seatHost(seatHost), m_roster(roster), m_log(&LogGlobal::instance())
{
}

ActivityRunner::~ActivityRunner() = default;

void ActivityRunner::setTemplateDatabase(const QSqlDatabase &db)
{
    m_templateDb = db;
    m_templateDbSet = true;
}

void ActivityRunner::setPictureFolders(const QString &templatesDir, const QString &picturesDir)
{
    m_templatesDir = templatesDir;
    m_picturesDir = picturesDir;
}

QList<CentralSeat_VModel *> ActivityRunner::seats() const
{
    return m_roster->seatList();
}

int ActivityRunner::seatCount() const
{
    return m_roster->seatList().size();
}

qint64 ActivityRunner::hostClock() const
{
    return m_log->clockMSecs();
}

int ActivityRunner::entryNumber() const
{
    return m_log->number();
}

void ActivityRunner::postToAll(const std::function<BasicCommand *()> &make, Box box, qint64 number)
{
    for (CentralSeat_VModel *seat : m_roster->seatList()) {
        BasicCommand *command = make();
        command->head.number = quint32(number >= 0 ? number : m_seatHost->vorelindNumber());
        if (!command->write()) {
            qWarning() << "activity command not encoded" << command->head.type;
            delete command;
            continue;
        }
        switch (box) {
        case Box::Vorelind:
            seat->vorelind().post(command);
            break;
        case Box::SignIn:
            seat->signIn().post(command);
            break;
        case Box::State:
            seat->state().post(command);
            break;
        }
    }
}

bool ActivityRunner::openRecord(int logType, const QString &fileName, BaseDBModel *activity)
{
    m_entry = m_log->createLogItem(logType, fileName, 0, {activity});
    if (!m_entry) {
        tellFailure(QStringLiteral("活动记录无法写入，本轮结果不会保存"));
        return false;
    }
    return true;
}

int ActivityRunner::recordNumber() const
{
    return m_entry ? m_entry->number() : 0;
}

bool ActivityRunner::finishRecord(const QList<BaseDBModel *> &inserts, BaseDBModel *activity)
{
    if (!m_entry)
        return false;
    const std::unique_ptr<LogItem> entry = std::move(m_entry);
    if (m_log->writeDetails(*entry, inserts, {activity}))
        return true;
    tellFailure(QStringLiteral("活动结果保存失败，已撤销本轮的记录"));
    return false;
}

QSqlDatabase ActivityRunner::templateDatabase() const
{
    return m_templateDbSet ? m_templateDb : StorageGlobal::instance().database();
}

bool ActivityRunner::readTemplate(qlonglong templateId, TemplateItem &item)
{
    DbSession session(templateDatabase());
    item.setId(templateId);
    if (templateId > 0 && session.selectById(item))
        return true;
    item.setId(0);
    item.setTitle(QString());
    item.setImageName(QString());
    return false;
}

QString ActivityRunner::copyTemplatePicture(const QString &imageName)
{
    if (imageName.isEmpty())
        return QString();
    StorageGlobal::CollectContent *folders = StorageGlobal::instance().collectContent();
    const QString templatesDir = m_templatesDir.isEmpty() ? folders->activityTemplatesDir() : m_templatesDir;
    const QString picturesDir = m_picturesDir.isEmpty() ? folders->activityPicturesDir() : m_picturesDir;
    const QString root = QDir::cleanPath(templatesDir);
    const QString source = QDir::cleanPath(root + QLatin1Char('/') + imageName);
    // The stored name is a plain file name of the template folder; anything else is not copied.
    if (!source.startsWith(root + QLatin1Char('/')) || QFileInfo(source).path() != root)
        return QString();
    const QString target = templateImageCopyPath(templatesDir, imageName, picturesDir);
    if (target.isEmpty())
        return QString();
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::copy(source, target)) {
        qWarning() << "template picture not copied" << source << target;
        return QString();
    }
    return target;
}

void ActivityRunner::tellFailure(const QString &text)
{
    qWarning() << "activity history:" << text;
    if (m_notice)
        m_notice->notice(QStringLiteral("警告"), text, Notice_Floating::Error, NoticeMs);
}
