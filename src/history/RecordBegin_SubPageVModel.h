#pragma once

#include "history/LogBegin.h"
#include "history/LogTeam.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/MenuArgPart.h"

// The detail page of a session's Begin entry, of either role: the team, the announcement shown in
// the session and, for a seat's entry, the name the seat had.
class RecordBegin_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogBegin *logBegin READ logBegin CONSTANT)
    Q_PROPERTY(LogTeam *logTeam READ logTeam CONSTANT)
    Q_PROPERTY(QString announcementTitle READ announcementTitle NOTIFY announcementTitleChanged)
    Q_PROPERTY(QString announcementContent READ announcementContent NOTIFY announcementContentChanged)
    Q_PROPERTY(QString loginName READ loginName NOTIFY loginNameChanged)
public:
    explicit RecordBegin_SubPageVModel(QObject *parent = nullptr);

    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    LogBegin *logBegin() { return &m_logBegin; }
    LogTeam *logTeam() { return &m_logTeam; }
    QString announcementTitle() const { return m_announcementTitle; }
    QString announcementContent() const { return m_announcementContent; }
    QString loginName() const { return m_loginName; }

    Q_INVOKABLE void componentLoad();

signals:
    void announcementTitleChanged();
    void announcementContentChanged();
    void loginNameChanged();

private:
    QPointer<MenuArgPart> m_menuArg;
    LogBegin m_logBegin;
    LogTeam m_logTeam;
    QString m_announcementTitle;
    QString m_announcementContent;
    QString m_loginName;
};
