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

quint32 next(quint32 previous, Steps steps)
{
    const quint32 base = previous > steps.restartAbove ? 0 : previous;
    return base + 1 + QRandomGenerator::global()->bounded(qMax(1u, steps.step));
}

} // namespace StreamIdentity
