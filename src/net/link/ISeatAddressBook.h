#pragma once

#include <QString>

#include <functional>

// Which seats are linked to the running central session, and from where. Asked from the file
// host's connection threads, so an implementation must be safe from any thread.
class ISeatAddressBook
{
public:
    virtual bool isSessionRunning() const = 0;
    // The address the seat's control link comes from (IPv4 in dotted form); empty when the seat
    // is not linked or no session runs.
    virtual QString linkedAddress(int row, int column) const = 0;
    // Whether any seat of the running session links from this address (IPv4 in dotted form).
    virtual bool isLinkedAddress(const QString &address) const = 0;

    // The preference of a listening service at the central (AdmissionPool::Preferred): while a
    // session runs the linked seats' addresses come first; outside one every address counts alike.
    static std::function<bool(const QString &)> linkedSeatsFirst(const ISeatAddressBook *seats)
    {
        return [seats](const QString &address) {
            return !seats || !seats->isSessionRunning() || seats->isLinkedAddress(address);
        };
    }

protected:
    ~ISeatAddressBook() = default;
};
