#pragma once

#include "cloud/CloudConfig.h"

#include <QString>

#include <atomic>

// What a cloud request needs of the process's shared cloud state: where the service is, the
// server time, the signing key and the device fingerprint. The workers that send requests see only
// this; AppGlobal, itself such a worker, provides it.
class ICloudContext
{
public:
    virtual ~ICloudContext() = default;

    virtual const CloudConfig &config() const = 0;
    // Blocks until an info query newer than generation has finished, or *running clears. out is
    // the server time in ms, 0 while unknown; returns the number of finished queries when the time
    // is known, else 0. Never from the GUI thread: the query it waits for starts there.
    virtual int serverTime(qint64 &out, int generation, const std::atomic_bool *running) = 0;
    // Empty when *running has cleared.
    virtual QString signingKey(const std::atomic_bool *running) const = 0;
    // Base64 of the fingerprint's SHA-256; waits for the first fingerprint run. Empty when there
    // is none and *running has cleared.
    virtual QString deviceHash(const std::atomic_bool *running) = 0;
};
