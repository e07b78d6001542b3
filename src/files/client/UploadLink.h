#pragma once

#include "files/client/FileClientLink.h"

#include <QFile>

// One upload over the file link: offers the local file with its hashes, continues from the offset
// the host answers, sends the rest in chunks while the host does not pause it, and ends with the
// host's finish.
class UploadLink : public FileClientLink
{
    Q_OBJECT
public:
    using FileClientLink::FileClientLink;

    // The encoded request; false when it does not fit one frame.
    static bool buildRequest(FileRequestCommand &request, quint32 requestId, const Target &target,
                             const DownloadResumeRecord &record, bool flag, quint64 size);

protected:
    void protocol() override;
    const char *overtimeTag() const override { return "upload Link overtime"; }

private:
    // false when the transfer has ended.
    bool onResponse(const FrameRecord &frame);
    bool sendNext();
    void fail(quint8 code);

    quint32 m_requestId = 0;
    QFile m_file;
    quint64 m_size = 0;
    quint64 m_position = 0;
    quint32 m_counter = 0;
    bool m_answered = false;
    bool m_paused = false;
    bool m_lastSent = false;
};
