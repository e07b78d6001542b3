#include "net/udp/MulticastAddress.h"

#include <QDebug>

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

std::mutex seedMutex;
unsigned int previousSeed = 0;

quint32 packed(const uint8_t *b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

} // namespace

quint32 randomMulticastAddress(uint8_t *out)
{
    std::lock_guard<std::mutex> lock(seedMutex);
    unsigned int seed = static_cast<unsigned int>(std::time(nullptr));
    if (seed <= previousSeed)
        seed = previousSeed + 1;
    previousSeed = seed;
    std::srand(seed);

    constexpr quint32 discovery = (236u << 24) | (18u << 16) | (17u << 8) | 16u;
    constexpr quint32 lowest = (224u << 24) | (0u << 16) | (2u << 8) | 0u;
    constexpr quint32 highest = (238u << 24) | (255u << 16) | (255u << 8) | 255u;
    for (;;) {
        out[0] = static_cast<uint8_t>(224 + std::rand() % 15);
        out[1] = static_cast<uint8_t>(std::rand() % 256);
        out[2] = static_cast<uint8_t>(2 + std::rand() % 254);
        out[3] = static_cast<uint8_t>(std::rand() % 256);
        qDebug() << "rd multicast ip" << out[0] << out[1] << out[2] << out[3];
        const quint32 value = packed(out);
        if (value != discovery && value >= lowest && value <= highest)
            return value;
    }
}

QString multicastAddressText(const uint8_t *bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}
