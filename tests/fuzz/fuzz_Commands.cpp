// fuzz-libs: net core
// The read of every control-link command class. The first byte picks the class (through its
// code); the rest is the frame after the code. A frame that reads must encode again, and that
// encoding must read and encode to the same bytes.
#include "net/wire/CommandFactory.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

std::vector<quint32> codesWithClass()
{
    std::vector<quint32> codes;
    for (quint32 code = 0; code < 256; ++code) {
        std::unique_ptr<BasicCommand> c(CommandFactory::createForCode(code));
        if (c)
            codes.push_back(code);
    }
    return codes;
}

std::vector<uint8_t> encoded(BasicCommand &c)
{
    if (!c.write())
        return {};
    if (!c.data || c.length <= 0)
        __builtin_trap();
    return std::vector<uint8_t>(c.data, c.data + c.length);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<quint32> codes = codesWithClass();
    if (size < 1 || size > 70000)
        return 0;
    const quint32 code = codes[data[0] % codes.size()];
    std::vector<uint8_t> frame{uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    frame.insert(frame.end(), data + 1, data + size);

    std::unique_ptr<BasicCommand> first(CommandFactory::createForCode(code));
    if (CommandFactory::readFrame(*first, frame.data(), int(frame.size()))) {
        const std::vector<uint8_t> once = encoded(*first);
        if (!once.empty()) {
            std::unique_ptr<BasicCommand> second(CommandFactory::createForCode(code));
            if (!CommandFactory::readFrame(*second, once.data(), int(once.size())))
                __builtin_trap();
            if (encoded(*second) != once)
                __builtin_trap();
        }
    }
    // The raw input as a received payload.
    std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(data + 1, int(size - 1)));
    if (c)
        c->write();
    return 0;
}
