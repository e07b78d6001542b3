#include "history/RecordBegin_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/AnnouncementHelper.h"
#include "history/ContentKey.h"
#include "history/LogItem.h"
#include "history/LogMember.h"
#include "history/RecordDetailReader.h"

#include <QDir>

RecordBegin_SubPageVModel::RecordBegin_SubPageVModel(QObject *parent) : QObject(parent) {}

void RecordBegin_SubPageVModel::componentLoad()
{
    if (m_logBegin.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    reader.one(m_logBegin, RecordDetailReader::byEntry());
    reader.one(m_logTeam, RecordDetailReader::byBatch());

    LogItem entry;
    reader.one(entry, RecordDetailReader::byEntry());
    if (!entry.fileName().isEmpty() && entry.fileExist() && ContentKey::isValid(entry.fileName())) {
        StorageGlobal &storage = StorageGlobal::instance();
        const QString base = entry.cooperation() ? storage.receiveContent()->ftpClientDir()
                                                 : storage.collectContent()->ftpServerDir();
        const QString path = QDir::cleanPath(base + QDir::separator() + QStringLiteral("Announcement")
                                             + QDir::separator() + entry.fileName());
        if (AnnouncementHelper::readFile(path, m_announcementTitle, m_announcementContent)) {
            emit announcementTitleChanged();
            emit announcementContentChanged();
        }
    }

    if (m_logBegin.row() >= 1 && m_logBegin.column() >= 1) {
        LogMember member;
        reader.one(member, RecordDetailReader::byBatch() + QStringLiteral(" and [row] = :row and [column] = :column "),
                   {{QStringLiteral(":row"), m_logBegin.row()}, {QStringLiteral(":column"), m_logBegin.column()}});
        m_loginName = member.name();
        emit loginNameChanged();
    }
}
