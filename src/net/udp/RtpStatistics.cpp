#include "net/udp/RtpStatistics.h"

#include "net/wire/StreamCommands.h"

#include <QDebug>

#include <algorithm>

void RtpStatistics::reset()
{
    expected = 0;
    received = 0;
    assignedPercent = 0;
    percent = 0;
    relayValue = 0;
}

void RtpStatistics::update(const RtpReportCommand &report)
{
    if (report.expected < report.received)
        qWarning() << "rtp percent error:" << report.expected << report.received;
    expected = report.expected;
    received = report.received;
    if (expected == 0) {
        percent = 0;
        return;
    }
    const qint64 rounded = (received * 200 + expected) / (2 * expected);
    percent = int(std::clamp<qint64>(rounded, 0, 100));
}
