// fuzz-libs: history net core
#include "history/SeatChartBlob.h"

#include <cstddef>
#include <cstdint>

// A downloaded seat chart is outside input: it must parse or be refused, and what parses must come
// back unchanged through a second encode and decode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray blob(reinterpret_cast<const char *>(data), static_cast<int>(size));
    SeatChart chart;
    if (SeatChartBlob::decode(blob, &chart)) {
        const QByteArray again = SeatChartBlob::encode(chart);
        SeatChart back;
        if (!again.isEmpty() && (!SeatChartBlob::decode(again, &back) || SeatChartBlob::encode(back) != again))
            __builtin_trap();
    }
    return 0;
}
