#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One seat of a team's seat map (table CentralSeat), with its bindings and what its last login
// brought. The seat tile overrides the two binding setters to write them under its lock, since
// the login check reads them from channel threads.
class CentralSeatDBModel : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, teamId, setTeamId)
    KESTRANEL_PROPERTY(QString, name, setName)
    Q_PROPERTY(QString macBind READ macBind WRITE setMacBind NOTIFY macBindChanged)
    KESTRANEL_PROPERTY(bool, macLimit, setMacLimit)
    Q_PROPERTY(QString ipBind READ ipBind WRITE setIpBind NOTIFY ipBindChanged)
    KESTRANEL_PROPERTY(bool, ipLimit, setIpLimit)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(QString, lastApplyName, setLastApplyName)
    KESTRANEL_PROPERTY(QString, lastMac, setLastMac)
    KESTRANEL_PROPERTY(QString, lastIp, setLastIp)
public:
    explicit CentralSeatDBModel(QObject *parent = nullptr) : BaseDBModel(parent) {}

    QString macBind() const { return m_macBind; }
    virtual void setMacBind(const QString &value)
    {
        m_macBind = value;
        emit macBindChanged();
    }
    QString ipBind() const { return m_ipBind; }
    virtual void setIpBind(const QString &value)
    {
        m_ipBind = value;
        emit ipBindChanged();
    }

signals:
    void macBindChanged();
    void ipBindChanged();

protected:
    QString m_macBind;
    QString m_ipBind;
};
