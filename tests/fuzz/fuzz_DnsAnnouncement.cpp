// fuzz-libs: net core
// A received announcement: every part parses or stays zero, the seat lists never leave their
// grid, and what parsed composes back to the same three parts.
#include "net/discovery/DnsAnnouncement.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 40000)
        return 0;
    auto *block = static_cast<uint8_t *>(std::malloc(size));
    std::memcpy(block, data, size);
    DnsAnnouncement a(block, static_cast<int>(size));
    const bool consistent = DnsAnnouncement::impliedLength(data, static_cast<int>(size)) == static_cast<int>(size);
    a.parseIdentity();
    const bool seats = a.parseSeatInfo();
    const bool notice = a.parseNotice();
    const DnsSeatInfo &info = a.seatInfo;
    if (info.rowCount > 10 || info.columnCount > 10)
        __builtin_trap();
    for (const QList<SeatPosition> *list : {&info.occupiedSeats, &info.freeSeats}) {
        for (const SeatPosition &seat : *list) {
            if (seat.row < 1 || seat.column < 1 || seat.row > info.rowCount || seat.column > info.columnCount)
                __builtin_trap();
        }
    }
    if (consistent && seats && notice) {
        DnsAnnouncement again;
        again.identity = a.identity;
        again.seatInfo = a.seatInfo;
        again.notice = a.notice;
        if (!again.compose(data[0]))
            __builtin_trap();
        DnsSeatInfo back;
        if (!back.read(again.datagram.data + 49, 78) || back.occupiedSeats != info.occupiedSeats
            || back.freeSeats != info.freeSeats)
            __builtin_trap();
        if (std::memcmp(again.datagram.data, data, 49) != 0 || again.datagram.length != static_cast<int>(size))
            __builtin_trap();
    }
    return 0;
}
