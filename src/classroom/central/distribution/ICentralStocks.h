#pragma once

#include <QtGlobal>

#include <array>

class QFile;
class QObject;

// The central's side of the compensation phase: a complete stock per distributed file and the
// compensation service that serves them to seats over TCP. The object signaller() returns emits
// fileError(uint identity) when the service cannot read a served file.
class ICentralStocks
{
public:
    virtual ~ICentralStocks() = default;

    // Starts the compensation service (once, at start-up).
    virtual void startHost() = 0;
    virtual quint16 port() const = 0;
    // A complete stock for the file: every piece present. The file stays the caller's.
    virtual bool createComplete(quint32 identity, quint64 size, QFile *file) = 0;
    virtual void setHashes(quint32 identity, const std::array<unsigned char, 16> &md5,
                           const std::array<unsigned char, 32> &sha256) = 0;
    // Closes every stock of the round; each is freed once no serving channel holds it.
    virtual void closeAll() = 0;
    virtual QObject *signaller() = 0;
};
