#pragma once

#include "classroom/central/session/ILinkLogPage.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/SeatDispatchService.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class GeneralListModelBase;
class ISeatClocker;
class LinkLog_PageItem;

// The central's link log: while the page is loaded, when each seat of the running session came
// online and went offline, one row per period of activity (events less than 30 s apart extend the
// seat's row), newest at the top. Kept in memory only.
class LinkLog_SubPageVModel : public QObject, public ILinkLogPage
{
    Q_OBJECT
    Q_PROPERTY(QString currentIdentity READ currentIdentity NOTIFY currentIdentityChanged)
    Q_PROPERTY(QString logIdentity READ logIdentity NOTIFY logIdentityChanged)
    Q_PROPERTY(QVariant linkLogs READ linkLogs CONSTANT)
public:
    static constexpr qint64 MergeGapMs = 30000;

    explicit LinkLog_SubPageVModel(QObject *parent = nullptr);
    ~LinkLog_SubPageVModel() override;

    // Set-up for a page not made by QML: the session service and roster (otherwise the QML
    // singletons) and the session clock (otherwise the process's session writer).
    void setServices(SeatDispatchService *dispatch, MemberPart *roster);
    void setClocker(ISeatClocker *clocker) { m_clocker = clocker; }

    QString currentIdentity() const { return m_currentIdentity; }
    QString logIdentity() const { return m_logIdentity; }
    QVariant linkLogs() const;
    const QList<LinkLog_PageItem *> &rows() const { return m_rows; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void componentUnload();
    Q_INVOKABLE void clear();

    void sessionStarted(qint64 identity) override;
    void seatOnline(int row, int column, qint64 time) override;
    void seatOffline(int row, int column, qint64 time) override;

signals:
    void currentIdentityChanged();
    void logIdentityChanged();

private:
    struct SeatRecord
    {
        int row = 0;
        int column = 0;
        QString name;
    };
    static quint16 keyOf(int row, int column) { return quint16(((row & 0xff) << 8) | (column & 0xff)); }
    void seatEvent(int row, int column, qint64 time, bool online);
    void deleteRows();

    QPointer<SeatDispatchService> m_dispatch;
    QPointer<MemberPart> m_roster;
    ISeatClocker *m_clocker = nullptr;
    bool m_registered = false;
    QList<LinkLog_PageItem *> m_rows; // owned, newest first
    std::unique_ptr<GeneralListModelBase> m_model;
    QMap<quint16, LinkLog_PageItem *> m_current;
    QMap<quint16, SeatRecord> m_seats;
    QString m_currentIdentity;
    QString m_logIdentity;
};
