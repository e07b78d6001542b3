#pragma once

#include <QtGlobal>

// The received share of one seat's media reports. The link layer only holds it and resets it;
// the media engine fills it.
class RtpStatistics
{
public:
    virtual ~RtpStatistics() = default;

    void reset()
    {
        expected = 0;
        received = 0;
        assignedPercent = 0;
        percent = 0;
        relayValue = 0;
    }

    qint64 expected = 0;
    qint64 received = 0;
    int assignedPercent = 0;
    int percent = 0;
    quint32 relayValue = 0;
};
