#pragma once

#include "files/client/FileClientLink.h"

#include <QFile>

// One download over the file link: asks for the remote file (resuming at the sidecar's offset when
// the request flag is set), writes the chunks into the local file and keeps the sidecar's offset
// after every chunk. A fresh download starts the local file empty; chunks beyond the announced
// size are refused; at the end the written size and the file's hashes must match the response,
// else the transfer fails locally (250) and the sidecar starts over.
class DownloadLink : public FileClientLink
{
    Q_OBJECT
public:
    using FileClientLink::FileClientLink;

    // The encoded request for the target, record and flag; false when it does not fit one frame.
    static bool buildRequest(FileRequestCommand &request, quint32 requestId, const Target &target,
                             const DownloadResumeRecord &record, bool flag);

protected:
    void protocol() override;
    const char *overtimeTag() const override { return "downloadLink overtime"; }

private:
    // Each returns false when the transfer has ended.
    bool onResponse(const FrameRecord &frame);
    bool onChunk(const FrameRecord &frame, bool last);
    void failLocally(const char *why);
    bool verifyComplete();

    quint32 m_requestId = 0;
    QFile m_file;
    bool m_opened = false;
};
