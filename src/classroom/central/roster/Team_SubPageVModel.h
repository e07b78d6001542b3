#pragma once

#include "classroom/central/session/CentralParts.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QVariantList>

class CentralTeamDBModel;

// The list of teams, most recent first: deletes a team (not the one in session) and keeps the
// network card list filled while the page is open. It follows the team editor's saves through
// the team-created and team-updated notices.
class Team_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList teams READ teams NOTIFY teamsChanged)
public:
    explicit Team_SubPageVModel(QObject *parent = nullptr);
    ~Team_SubPageVModel() override;

    void setParts(const CentralParts &parts) { m_parts = parts; }
    void setDatabase(const QSqlDatabase &db) { m_db = db; }

    QVariantList teams() const;
    const QList<CentralTeamDBModel *> &teamList() const { return m_teams; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void componentUnload();
    Q_INVOKABLE void deleteTeam(qlonglong teamId);

signals:
    void teamsChanged();

private:
    void reload();
    void onTeamCreated(qlonglong teamId);
    void onTeamUpdated(qlonglong teamId);
    QSqlDatabase database() const;

    QList<CentralTeamDBModel *> m_teams;
    CentralParts m_parts;
    QSqlDatabase m_db;
};
