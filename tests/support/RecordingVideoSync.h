#pragma once

#include "classroom/central/distribution/IVideoSync.h"

#include <QList>
#include <QString>
#include <QStringList>

class CentralSeat_VModel;

// The synchronised video as the distribution activity drives it, recorded one line per call, with
// the identity the real part would hold (0 while none plays).
struct RecordingVideoSync : IVideoSync
{
    void open(const QString &path, uint id, const QList<CentralSeat_VModel *> &targets) override
    {
        calls << QStringLiteral("open %1 %2 %3").arg(path).arg(id).arg(targets.size());
        seats = targets;
        current = id;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        seats.clear();
        current = 0;
    }
    uint identity() const { return current; }

    QStringList calls;
    QList<CentralSeat_VModel *> seats;
    uint current = 0;
};
