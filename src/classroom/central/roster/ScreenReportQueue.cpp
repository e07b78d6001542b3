#include "classroom/central/roster/ScreenReportQueue.h"

#include <algorithm>

ScreenReportQueue::Request ScreenReportQueue::put(const Request &request)
{
    for (Request &waiting : m_waiting) {
        if (waiting->seat == request->seat) {
            Request replaced = waiting;
            waiting = request;
            return replaced;
        }
    }
    m_waiting.push_back(request);
    return nullptr;
}

ScreenReportQueue::Request ScreenReportQueue::take()
{
    if (m_waiting.empty())
        return nullptr;
    // The first of the seats served longest ago (never: 0).
    auto next = std::min_element(m_waiting.begin(), m_waiting.end(), [this](const Request &a, const Request &b) {
        return m_servedAt.value(a->seat) < m_servedAt.value(b->seat);
    });
    Request request = *next;
    m_waiting.erase(next);
    m_servedAt.insert(request->seat, ++m_turns);
    return request;
}

bool ScreenReportQueue::remove(const Request &request)
{
    const auto at = std::find(m_waiting.begin(), m_waiting.end(), request);
    if (at == m_waiting.end())
        return false;
    m_waiting.erase(at);
    return true;
}

std::vector<ScreenReportQueue::Request> ScreenReportQueue::takeAll()
{
    std::vector<Request> all;
    all.swap(m_waiting);
    return all;
}
