#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

class IUdper;

// Receives each datagram of a socket. `data` is the owning pointer of a heap block (std::malloc):
// the observer may take the block by setting the pointer to null; whatever is left is freed by
// the caller afterwards.
class IUdpObserver
{
public:
    virtual void onDatagram(IUdper *udper, uint8_t *&data, int length, const QString &senderAddress,
                            quint16 senderPort) = 0;

protected:
    ~IUdpObserver() = default;
};
