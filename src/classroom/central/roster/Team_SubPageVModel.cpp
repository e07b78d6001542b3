#include "classroom/central/roster/Team_SubPageVModel.h"

#include "classroom/central/roster/CentralRecordQuery.h"
#include "classroom/central/roster/CentralSeatDBModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetHostPart.h"
#include "core/DbSession.h"
#include "core/EventGlobal.h"
#include "core/StorageGlobal.h"

#include <QDebug>
#include <QSqlQuery>

#include <memory>

Team_SubPageVModel::Team_SubPageVModel(QObject *parent) : QObject(parent)
{
    EventGlobal::instance().addTeamCreated(this, [this](qlonglong teamId) { onTeamCreated(teamId); });
    EventGlobal::instance().addTeamUpdated(this, [this](qlonglong teamId) { onTeamUpdated(teamId); });
}

Team_SubPageVModel::~Team_SubPageVModel()
{
    EventGlobal::instance().removeTeamCreated(this);
    EventGlobal::instance().removeTeamUpdated(this);
    qDeleteAll(m_teams);
}

QSqlDatabase Team_SubPageVModel::database() const
{
    return m_db.isValid() ? m_db : StorageGlobal::instance().database();
}

QVariantList Team_SubPageVModel::teams() const
{
    QVariantList list;
    for (CentralTeamDBModel *team : m_teams)
        list << QVariant::fromValue(team);
    return list;
}

void Team_SubPageVModel::componentLoad()
{
    if (!m_parts.complete())
        m_parts = CentralParts::fromEngine(this);
    reload();
    if (m_parts.netHost && m_parts.netHost->netCardList().isEmpty())
        m_parts.netHost->beginNetCardQuery();
}

void Team_SubPageVModel::componentUnload()
{
    if (m_parts.netHost)
        m_parts.netHost->endNetCardQuery();
}

void Team_SubPageVModel::reload()
{
    qDeleteAll(m_teams);
    m_teams.clear();
    QSqlDatabase db = database();
    if (db.open()) {
        DbSession session(db);
        session.setOpenClose(false);
        const QList<CentralTeamDBModel *> rows = selectRecords<CentralTeamDBModel>(
            session, QStringLiteral(" and isDeleted = :isDeleted order by number asc"),
            {{QStringLiteral(":isDeleted"), false}});
        for (int i = 0; i < rows.size(); ++i) {
            CentralTeamDBModel *team = rows.at(i);
            if (team->number() != i + 1) {
                team->setNumber(i + 1);
                session.update(*team, {QStringLiteral("number")});
            }
            m_teams.prepend(team);
        }
        db.close();
    }
    emit teamsChanged();
}

void Team_SubPageVModel::deleteTeam(qlonglong teamId)
{
    if (m_parts.roster && m_parts.roster->team()->id() == teamId && m_parts.sessionRunning())
        return;
    CentralTeamDBModel *team = nullptr;
    for (CentralTeamDBModel *candidate : m_teams)
        if (candidate->id() == teamId)
            team = candidate;
    if (!team)
        return;
    QSqlDatabase db = database();
    team->setIsDeleted(true);
    DbSession(db).update(*team, {QStringLiteral("isDeleted")});
    m_teams.removeOne(team);
    delete team;
    if (db.open()) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("update ") + CentralSeatDBModel().tableName()
                      + QStringLiteral(" set isDeleted = true where  isDeleted=false and teamId = :teamId "));
        query.bindValue(QStringLiteral(":teamId"), teamId);
        if (!query.exec())
            qWarning() << "team seats not retired" << teamId;
        query.finish();
        db.close();
    }
    emit teamsChanged();
}

void Team_SubPageVModel::onTeamCreated(qlonglong teamId)
{
    auto team = std::make_unique<CentralTeamDBModel>();
    team->setId(teamId);
    if (!DbSession(database()).selectById(*team))
        return;
    m_teams.prepend(team.release());
    emit teamsChanged();
}

void Team_SubPageVModel::onTeamUpdated(qlonglong teamId)
{
    for (CentralTeamDBModel *team : m_teams) {
        if (team->id() == teamId) {
            DbSession(database()).selectById(*team);
            emit teamsChanged();
            return;
        }
    }
}
