// fuzz-libs: files net core
// The compensation link's command readers: the stream is cut with the link's framer (limit 4096)
// and every frame is read as the command its type names. A frame that reads never looked past its
// end (ASan) and encodes back to exactly its own bytes. A fragment request gives one range per list
// entry, in ascending order of first piece when its lists ascend, and the server's cut to a
// file's pieces never leaves a range outside them.
#include "files/compensation/CompensationChannel.h"
#include "files/compensation/CompensationCommand.h"
#include "files/compensation/CompensationConst.h"
#include "files/compensation/CompensationFragmentCommand.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseRawData.h"

#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void readOne(const uint8_t *frame, int length)
{
    // A private copy of exactly the frame, so any read past it is caught.
    std::vector<uint8_t> copy(frame, frame + length);
    std::unique_ptr<CompensationCommand> command = CompensationCommand::fromFrame(copy.data(), length);
    if (!command)
        return;
    if (!command->buffer.data || command->buffer.length != length)
        __builtin_trap();
    // What read encodes again to the same bytes.
    const std::vector<uint8_t> received(command->buffer.data, command->buffer.data + length);
    if (!command->write() || command->buffer.length != length
        || std::memcmp(command->buffer.data, received.data(), size_t(length)) != 0)
        __builtin_trap();
    if (command->type() != Compensation::Fragment)
        return;
    const auto &fragment = static_cast<const CompensationFragmentCommand &>(*command);
    const QVector<FilePieceRange> ranges = fragment.ranges();
    if (ranges.size() != fragment.singles.size() + fragment.pointSets.size() + fragment.sections.size())
        __builtin_trap();
    // A sender keeps each list ascending; then the merge is ascending too. (Lists out of order
    // come out in the order the merge meets them, which the server serves as it stands.)
    const auto ascending = [](const auto &list, auto key) {
        for (int i = 1; i < list.size(); ++i) {
            if (key(list[i]) < key(list[i - 1]))
                return false;
        }
        return true;
    };
    if (ascending(fragment.singles, [](quint16 o) { return o; })
        && ascending(fragment.pointSets, [](const FilePointSetData &p) { return p.offset; })
        && ascending(fragment.sections, [](const FileSectionData &c) { return c.first; })) {
        for (int i = 1; i < ranges.size(); ++i) {
            if (ranges[i].first < ranges[i - 1].first)
                __builtin_trap();
        }
    }
    for (quint32 pieces : {0u, 1u, 700u, 0xFFFFFFFFu}) {
        for (const FilePieceRange &r : CompensationChannel::servableRanges(ranges, pieces)) {
            if (r.first < 1 || r.last > pieces || r.first > r.last)
                __builtin_trap();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool initialised = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)initialised;
    if (size > 64 * 1024)
        return 0;
    const ParseRawData parser;
    ParseBuffer cursor(Compensation::FrameLimit, Compensation::CarryCapacity);
    // The first byte sets the size of the socket reads the stream is cut into.
    const int step = size > 0 ? 1 + data[0] * 16 : 1;
    size_t at = size > 0 ? 1 : 0;
    while (at < size) {
        const int n = int(std::min<size_t>(size_t(step), size - at));
        if (!parser.feed(cursor, data + at, n, readOne))
            break;
        at += size_t(n);
    }
    return 0;
}
