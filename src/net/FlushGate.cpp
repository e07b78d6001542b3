#include "net/FlushGate.h"

FlushGate::FlushGate(int tokens) : total(tokens) {}

bool FlushGate::tryAcquire()
{
    int now = used.load();
    do {
        if (now >= total)
            return false;
    } while (!used.compare_exchange_weak(now, now + 1));
    int top = highest.load();
    while (now + 1 > top && !highest.compare_exchange_weak(top, now + 1)) {
    }
    return true;
}

void FlushGate::release()
{
    int now = used.load();
    while (now > 0 && !used.compare_exchange_weak(now, now - 1)) {
    }
}
