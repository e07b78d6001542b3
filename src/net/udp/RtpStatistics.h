#pragma once

#include <QtGlobal>

class RtpReportCommand;

// The central's figure of how well one seat receives one stream: the counts of its last receive
// report, the share received in percent, and what the relay planner noted when it last placed the
// seat. The seat's link context holds one; the media engine's planner fills it.
class RtpStatistics
{
public:
    virtual ~RtpStatistics() = default;

    void reset();
    // A report of codes 101 or 102: its counts and the percent received, rounded half up and
    // kept within 0..100 (0 when nothing was expected).
    void update(const RtpReportCommand &report);

    qint64 expected = 0;
    qint64 received = 0;
    int assignedPercent = 0;
    int percent = 0;
    quint32 relayValue = 0;
};
