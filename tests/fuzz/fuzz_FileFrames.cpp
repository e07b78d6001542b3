// fuzz-libs: files net core
// The file link's frame readers: the stream is cut with the link's framer and every frame is read
// as the request, response, finish or chunk it claims to be. A frame that reads never looked past
// its end (ASan), and its fields encode to a frame that reads back to the same fields.
#include "files/link/FileCommands.h"
#include "files/link/FileLinkConst.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseRawData.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

template <typename T>
bool readFrame(const uint8_t *frame, int length, T &command)
{
    // A private copy of exactly the frame, so any read past it is caught.
    std::vector<uint8_t> copy(frame, frame + length);
    command.lend(copy.data(), length);
    const bool ok = command.read();
    command.detach();
    return ok;
}

template <typename T>
void roundTrip(T &command, T &back)
{
    if (!command.write() || !readFrame(command.data, command.length, back))
        __builtin_trap();
}

void readOne(const uint8_t *frame, int length)
{
    switch (TypeHeadData::typeOf(frame[0])) {
    case FileLink::DownloadRequest:
    case FileLink::UploadRequest: {
        FileRequestCommand request;
        if (!readFrame(frame, length, request))
            return;
        // Texts that read are at most the frame long, so they always encode again.
        FileRequestCommand back;
        roundTrip(request, back);
        if (back.id != request.id || back.folder.bytes() != request.folder.bytes()
            || back.name.bytes() != request.name.bytes() || back.row != request.row || back.column != request.column
            || back.challenge != request.challenge || back.tag != request.tag
            || (request.hasTail() && (back.value != request.value || back.flag != request.flag
                                      || back.md5 != request.md5 || back.sha256 != request.sha256)))
            __builtin_trap();
        return;
    }
    case FileLink::Response: {
        FileResponseCommand response;
        if (!readFrame(frame, length, response))
            return;
        FileResponseCommand back;
        roundTrip(response, back);
        if (back.id != response.id || back.value != response.value || back.text.bytes() != response.text.bytes()
            || back.md5 != response.md5 || back.sha256 != response.sha256)
            __builtin_trap();
        return;
    }
    case FileLink::Finish: {
        FileFinishCommand finish;
        if (!readFrame(frame, length, finish))
            return;
        FileFinishCommand back;
        roundTrip(finish, back);
        if (back.id != finish.id || back.code != finish.code)
            __builtin_trap();
        return;
    }
    default: {
        FileBasicCommand basic;
        if (readFrame(frame, length, basic) && length < FileLink::BasicSize)
            __builtin_trap();
        return;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ParseRawData framer;
    ParseBuffer cursor(FileLink::FrameLimit, FileLink::CarryInitial);
    framer.feed(cursor, data, int(size), [](const uint8_t *frame, int length) { readOne(frame, length); });
    return 0;
}
