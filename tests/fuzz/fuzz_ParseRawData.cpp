// fuzz-libs: net core
// The framer of the two-byte-header links: any read sizes give the same frames as one whole
// read, every frame's header announces exactly its body, and no frame passes the limit.
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseRawData.h"
#include "net/wire/TypeHeadData.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Result
{
    std::vector<std::vector<uint8_t>> frames;
    bool broken = false;
};

Result cut(const uint8_t *data, size_t size, uint8_t mode, int limit)
{
    static const ParseRawData framer;
    ParseBuffer cursor(limit, WireConst::ParseCarryInitial);
    Result result;
    size_t pos = 0;
    size_t step = 0;
    while (pos < size && !result.broken) {
        size_t chunk = mode == 0 ? size : 1 + (size_t(mode) * (step + 3)) % 61;
        if (chunk > size - pos)
            chunk = size - pos;
        const bool ok = framer.feed(cursor, data + pos, int(chunk), [&](const uint8_t *f, int n) {
            TypeHeadData head;
            if (n < 2 || n > limit || !head.read(f, n) || head.length + 2 != n)
                __builtin_trap();
            result.frames.emplace_back(f, f + n);
        });
        if (cursor.carryLength > cursor.carryCapacity)
            __builtin_trap();
        result.broken = !ok;
        pos += chunk;
        ++step;
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The link's own limit, or a small one that the 11-bit length can exceed.
    const int limit = (data[1] & 1) ? WireConst::TypeHeadFrameLimit : 2 + (data[1] >> 1) * 8;
    const Result whole = cut(data + 2, size - 2, 0, limit);
    const Result pieces = cut(data + 2, size - 2, data[0], limit);
    if (whole.frames != pieces.frames || whole.broken != pieces.broken)
        __builtin_trap();
    return 0;
}
