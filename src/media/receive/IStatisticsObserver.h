#pragma once

class RtpReceiveCounter;

// Where a receive driver hands its counter when a receive report is due. Called on the receive
// hub's pump thread; the owner turns the counter into a report of code 101 (or 102 when the
// counter wants a key frame) for the stream's sender.
class IStatisticsObserver
{
public:
    virtual void statistics(int id, RtpReceiveCounter &counter) = 0;

protected:
    ~IStatisticsObserver() = default;
};
