// fuzz-libs: net core
// A downloaded seat chart: it reads or is refused, every seat it keeps lies in its grid, and what
// reads writes and reads back to the same bytes.
#include "net/wire/SeatComData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 70000)
        return 0;
    SeatComData chart;
    if (!chart.read(data, static_cast<int>(size)))
        return 0;
    if (!chart.gridFits())
        __builtin_trap();
    for (const SeatData &seat : chart.seats) {
        if (!chart.seatFits(seat))
            __builtin_trap();
    }
    const QByteArray again = chart.toByteArray();
    if (again.isEmpty())
        return 0;
    SeatComData back;
    if (!back.fromByteArray(again) || back.toByteArray() != again || back.seats.size() != chart.seats.size())
        __builtin_trap();
    return 0;
}
