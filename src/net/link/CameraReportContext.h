#pragma once

#include "net/wire/SeatPosition.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

#include <list>
#include <mutex>
#include <set>
#include <unordered_map>

// Lets at most `maxAdmitted` seats report their cameras at a time; the others wait in arrival order.
class CameraReportContext
{
public:
    explicit CameraReportContext(int maxAdmitted = WireConst::CameraReportLimit);
    virtual ~CameraReportContext();

    // true when the seat may report now (it was admitted, or is admitted now).
    bool admit(SeatPosition position);
    // true when the seat held a slot and gave it up; a waiting seat leaves the queue (false).
    bool release(SeatPosition position);
    // The longest-waiting seat, admitted now when a slot is free; else (0, 0).
    SeatPosition promote();

    int admittedCount() const;
    int waitingCount() const;

private:
    int m_limit;
    std::list<quint16> m_waiting;
    std::unordered_map<quint16, std::list<quint16>::iterator> m_waitingNodes;
    std::set<quint16> m_admitted;
    mutable std::mutex m_mutex;
};
