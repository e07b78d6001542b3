#pragma once

#include "classroom/central/CentralSeat_VModel.h"
#include "classroom/central/standin/CentralStandInCalls.h"
#include "net/BasicCommand.h"

#include <QObject>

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

private:
    QString m_group;
};
