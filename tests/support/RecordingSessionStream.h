#pragma once

#include "classroom/central/session/ISessionActivity.h"

#include <QString>
#include <QStringList>

// A streaming activity of the class session (a share, the live video) that records what the
// session asks of it, one line per call; it takes no command of the seats.
struct RecordingSessionStream : ISessionActivity
{
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &) override {}
    void sessionBegun(const QString &address) override { calls << QStringLiteral("setMulticastIp ") + address; }
    void sessionEnded() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};
