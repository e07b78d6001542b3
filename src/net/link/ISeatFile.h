#pragma once

#include <QString>

// Looks up the published seat charts by their 96-character content key. Called from a seat
// channel thread during login admission, so an implementation must be safe from any thread.
class ISeatFile
{
public:
    // The revision of the chart filed under the key; 0 when no such chart is known.
    virtual int fileOfIdentity(const QString &key) = 0;

protected:
    ~ISeatFile() = default;
};
