#pragma once

#include <QString>

// A seat's login limits, read by the link worker's admission from a channel thread (implemented
// by the seat tile, which compares under its own lock).
class ISeatLimit
{
public:
    virtual bool isIpLimited() = 0;
    virtual bool matchIp(const QString &address) = 0;
    virtual bool isMacLimited() = 0;
    virtual bool matchMac(const QString &mac) = 0;

protected:
    ~ISeatLimit() = default;
};
