#pragma once

#include "classroom/central/CentralSeat_VModel.h"
#include "classroom/central/standin/CentralStandInCalls.h"

#include <QObject>

// Stand-in for the collection of seat uploads: the operations the central session calls,
// recorded; it never collects a file.
class FileCollectionModule : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void addSeat(CentralSeat_VModel *tile) { note(QStringLiteral("addSeat %1 %2").arg(tile->row()).arg(tile->column())); }
    void configure(bool allowUpload, qint64 identity, qint64 batch)
    {
        note(QStringLiteral("configure %1 %2 %3").arg(allowUpload).arg(identity).arg(batch));
    }
    void stop() { note(QStringLiteral("stop")); }
    int collectedCount() const { return 0; }
};
