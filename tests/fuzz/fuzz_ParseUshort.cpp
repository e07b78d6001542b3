// fuzz-libs: net core
// The control-link framer and everything a received frame goes through: the stream is cut in
// read sizes chosen by the input and must give the same frames as one whole read; every frame
// is then built into a command on both ends.
#include "net/wire/CommandFactory.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseUshort.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Result
{
    std::vector<std::vector<uint8_t>> frames;
    bool broken = false;
};

Result cut(const uint8_t *data, size_t size, uint8_t mode)
{
    static const ParseUshort framer;
    ParseBuffer cursor(WireConst::ControlFrameLimit, WireConst::ParseCarryInitial);
    Result result;
    size_t pos = 0;
    size_t step = 0;
    while (pos < size && !result.broken) {
        size_t chunk = mode == 0 ? size : 1 + (size_t(mode) * (step + 1)) % 97;
        if (chunk > size - pos)
            chunk = size - pos;
        const bool ok = framer.feed(cursor, data + pos, int(chunk), [&](const uint8_t *f, int n) {
            if (n < 0 || n >= WireConst::ControlFrameLimit - 2 || (n > 0 && !f))
                __builtin_trap();
            result.frames.emplace_back(f, f + n);
        });
        if (cursor.carryLength > cursor.carryCapacity || cursor.carryLength >= WireConst::ControlFrameLimit)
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
    if (size < 1)
        return 0;
    const Result whole = cut(data + 1, size - 1, 0);
    const Result pieces = cut(data + 1, size - 1, data[0]);
    if (whole.frames != pieces.frames || whole.broken != pieces.broken)
        __builtin_trap();
    for (const auto &frame : whole.frames) {
        std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(frame.data(), int(frame.size())));
        if (c)
            c->write();
    }
    return 0;
}
