#include "history/RecordDetailReader.h"

#include "core/MenuArgPart.h"
#include "core/StorageGlobal.h"
#include "history/LogMember.h"

#include <QRegularExpression>

RecordDetailReader::RecordDetailReader(const MenuArgPart &menuArg) : m_db(StorageGlobal::instance().database())
{
    m_binds.insert(QStringLiteral(":isDeleted"), false);
    m_binds.insert(QStringLiteral(":identity"), menuArg.logIdentity());
    m_binds.insert(QStringLiteral(":batch"), menuArg.logBatch());
    m_binds.insert(QStringLiteral(":number"), menuArg.logNumber());
}

DbBinds RecordDetailReader::bindsFor(const QString &tail) const
{
    DbBinds used;
    for (auto it = m_binds.cbegin(); it != m_binds.cend(); ++it) {
        if (tail.contains(QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("\\b"))))
            used.insert(it.key(), it.value());
    }
    return used;
}

bool RecordDetailReader::one(BaseDBModel &row, const QString &tail, const DbBinds &extra)
{
    DbBinds binds = bindsFor(tail);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        binds.insert(it.key(), it.value());
    return DbSession(m_db).selectOne(row, tail, binds);
}

void RecordDetailReader::members(QMap<quint16, LogMember *> &map)
{
    QList<LogMember *> rows;
    list(rows, byBatch());
    for (LogMember *member : qAsConst(rows)) {
        const quint16 key = seatKey(member->row(), member->column());
        delete map.value(key, nullptr);
        map.insert(key, member);
    }
}
