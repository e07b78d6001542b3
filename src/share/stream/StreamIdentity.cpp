#include "share/stream/StreamIdentity.h"

#include <QRandomGenerator>

namespace StreamIdentity {

quint32 fresh()
{
    quint32 value = 0;
    while (value == 0)
        value = QRandomGenerator::global()->generate();
    return value;
}

quint32 next(quint32 previous)
{
    const quint32 value = previous + 1 + QRandomGenerator::global()->bounded(16u);
    return value == 0 ? 1 : value; // wrapped onto 0
}

} // namespace StreamIdentity
