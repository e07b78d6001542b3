#pragma once

#include <QtGlobal>

// The link-log page as the session service tells it what happens on the links (GUI thread).
class ILinkLogPage
{
public:
    virtual void sessionStarted(qint64 identity) = 0;
    virtual void seatOnline(int row, int column, qint64 time) = 0;
    virtual void seatOffline(int row, int column, qint64 time) = 0;

protected:
    ~ILinkLogPage() = default;
};
