#pragma once

#include <QString>
#include <QtGlobal>

// A bound UDP socket as its observer sees it.
class IUdper
{
public:
    virtual int tag() const = 0;
    virtual QString address() const = 0;
    virtual quint16 port() const = 0;

protected:
    ~IUdper() = default;
};
