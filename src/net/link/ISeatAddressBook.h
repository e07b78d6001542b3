#pragma once

#include <QString>

// Which seats are linked to the running central session, and from where. Asked from the file
// host's connection threads, so an implementation must be safe from any thread.
class ISeatAddressBook
{
public:
    virtual bool isSessionRunning() const = 0;
    // The address the seat's control link comes from (IPv4 in dotted form); empty when the seat
    // is not linked or no session runs.
    virtual QString linkedAddress(int row, int column) const = 0;

protected:
    ~ISeatAddressBook() = default;
};
