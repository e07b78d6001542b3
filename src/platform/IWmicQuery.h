#pragma once

#include <QString>
#include <QStringList>

// The machine's serial numbers that enter the device fingerprint. initialize and release bracket
// one series of reads; a value the machine does not give reads as an empty text.
class IWmicQuery
{
public:
    virtual ~IWmicQuery() = default;
    virtual void initialize() = 0;
    virtual void release() = 0;
    virtual QStringList diskSerials() = 0;
    virtual QString biosSerial() = 0;
    virtual QString boardSerial() = 0;
    virtual QString processorId() = 0;
};
