#pragma once

#include "classroom/central/CentralSeat_VModel.h"
#include "classroom/central/standin/CentralStandInCalls.h"
#include "net/BasicCommand.h"

#include <QObject>

class DistributeFile_VModel;

// Stand-in for the distribution sender: the operations the central session calls, recorded, and
// the distribution multicast group it would have drawn.
class FileDistributeHelper : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    explicit FileDistributeHelper(const QString &group = QStringLiteral("239.1.2.3"), QObject *parent = nullptr)
        : QObject(parent), m_group(group)
    {
    }
    QString multicastGroup() const { return m_group; }
    void setLocalAddress(const QString &address) { note(QStringLiteral("setLocalAddress ") + address); }
    void updateSeat(CentralSeat_VModel *, bool *, bool *) {}
    // Counted, not noted: the session tick calls it every 20 ms.
    void checkCompleted(bool, bool, bool) { ++checks; }
    int checks = 0;
    void handleReport(CentralSeat_VModel *tile, BasicCommand *)
    {
        note(QStringLiteral("handleReport %1 %2").arg(tile->row()).arg(tile->column()));
    }
    void seatOffline(CentralSeat_VModel *tile, BasicCommand *)
    {
        note(QStringLiteral("seatOffline %1 %2").arg(tile->row()).arg(tile->column()));
    }

    // The round operations of the distribution activity, recorded.
    uint nextIdentity() { return ++m_lastIdentity; }
    void appendFile(DistributeFile_VModel *) { note(QStringLiteral("appendFile")); }
    void appendSeat(CentralSeat_VModel *tile)
    {
        note(QStringLiteral("appendSeat %1 %2").arg(tile->row()).arg(tile->column()));
    }
    void setSessionId(uint number) { note(QStringLiteral("setSessionId %1").arg(number)); }
    void begin() { note(QStringLiteral("begin")); }
    void end() { note(QStringLiteral("end")); }
    void clearSeatItems(const QList<CentralSeat_VModel *> &tiles) { note(QStringLiteral("clearSeatItems %1").arg(tiles.size())); }
    bool checkToFinish() const { return m_checkToFinish; }
    void setCheckToFinish(bool flag) { m_checkToFinish = flag; }
    bool offLineToFinish() const { return m_offLineToFinish; }
    void setOffLineToFinish(bool flag) { m_offLineToFinish = flag; }
    bool recheck() const { return m_recheck; }
    void setRecheck(bool flag) { m_recheck = flag; }

signals:
    void checkToFinished();
    void completedCountChanged(int count);
    void compensationEntered();

private:
    QString m_group;
    uint m_lastIdentity = 0;
    bool m_checkToFinish = false;
    bool m_offLineToFinish = false;
    bool m_recheck = false;
};
