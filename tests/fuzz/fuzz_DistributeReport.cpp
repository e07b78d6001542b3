// fuzz-libs: net core
// A seat's piece reports (code 54) as the central's seat context counts them: any frame, read
// as the receive step reads it, must be counted or refused without touching memory it does not
// own, and the count of a file never leaves its range.
#include "net/boxes/ContextChannel.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    if (size > 4000)
        return 0;

    ContextChannel context;
    context.beginDistribute(0, {{0u, 3000}, {1u, 20}});
    // Several frames in one input, each prefixed by one length byte.
    size_t pos = 0;
    while (pos < size) {
        const size_t n = qMin<size_t>(data[pos], size - pos - 1);
        ++pos;
        DistributeReportCommand report;
        report.lend(data + pos, int(n));
        report.read();
        report.detach();
        report.head.number = 0;
        context.recordReport(report);
        pos += n;
    }
    for (quint32 file = 0; file < 2; ++file) {
        int first = 0, last = 0;
        context.fileRun(file, first, last);
        if (last > (file == 0 ? 3000 : 20))
            std::abort();
    }
    return 0;
}
