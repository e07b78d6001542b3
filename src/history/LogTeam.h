#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One row per batch: the team, the teacher and the seat grid of the session.
class LogTeam : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(QString teamName READ teamName WRITE setTeamName NOTIFY teamNameChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(int memberCount READ memberCount WRITE setMemberCount NOTIFY memberCountChanged)
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount NOTIFY rowCountChanged)
    Q_PROPERTY(int columnCount READ columnCount WRITE setColumnCount NOTIFY columnCountChanged)
public:
    explicit LogTeam(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    QString teamName() const { return m_teamName; }
    void setTeamName(const QString &teamName);
    QString userName() const { return m_userName; }
    void setUserName(const QString &userName);
    int memberCount() const { return m_memberCount; }
    void setMemberCount(int memberCount);
    int rowCount() const { return m_rowCount; }
    void setRowCount(int rowCount);
    int columnCount() const { return m_columnCount; }
    void setColumnCount(int columnCount);

signals:
    void identityChanged();
    void batchChanged();
    void teamNameChanged();
    void userNameChanged();
    void memberCountChanged();
    void rowCountChanged();
    void columnCountChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    QString m_teamName;
    QString m_userName;
    int m_memberCount = 0;
    int m_rowCount = 0;
    int m_columnCount = 0;
};
