#pragma once

#include "classroom/central/roster/ScreenReportRequest.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The tiles' asks waiting for the one thread that decodes screen reports: at most one a seat (a
// seat's newer report takes the place of its waiting one) and handed out in turn, the seat served
// longest ago first, so that a seat that sends report after report gets one decode for each one of
// every other waiting seat. Not locked: its owner guards it.
class ScreenReportQueue
{
public:
    using Request = std::shared_ptr<ScreenReportRequest>;

    // Queues the request in its seat's turn; returns the seat's waiting request it replaces (null
    // when none waited).
    Request put(const Request &request);
    // The next request in turn, removed (null when none waits); its seat is then the last served.
    Request take();
    // Removes a waiting request; false when it was not waiting.
    bool remove(const Request &request);
    // Every waiting request, removed.
    std::vector<Request> takeAll();
    int size() const { return int(m_waiting.size()); }

private:
    // In the order their seats came to wait.
    std::vector<Request> m_waiting;
    // The count of turns handed out when each seat last had one.
    QHash<QString, quint64> m_servedAt;
    quint64 m_turns = 0;
};
