// Receives one RTP stream (video and sound) from a multicast group through the program's own
// receive path: the UDP transport, the receive hub and the stream's receive driver, repairing
// with parity and by asking the sender's retransmission server. Prints "ready" once it listens,
// "linked" once its retransmission link is verified, its receive reports as they fall due
// ("report CODE expected N received M"), and one JSON line of what it handed out (and what its
// stores refused) when the stream has been quiet for IDLE ms.
//   usage: rtp_stream_receiver GROUP PORT SSRC SENDER_ADDRESS NACK_PORT [IDLE_MS [DEADLINE_MS]]
#include "media/nack/RtpNackLinkWorker.h"
#include "media/receive/IStatisticsObserver.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpPacker.h"
#include "media/receive/RtpReceiveCounter.h"
#include "media/receive/RtpStreamReceiver.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/udp/TransUdper.h"
#include "net/wire/WireConst.h"

#include "BoundedLogLines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<int> brokenFrames{0};
std::atomic<int> nullFrames{0};
std::atomic<int> nackRequests{0};
QtMessageHandler previousHandler = nullptr;

// Counts the store's and driver's notes of damage and repair; everything else goes on as usual.
void countLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Bounded lines: the first of a kind, then summaries with counts.
    brokenFrames += boundedLogOccurrences(text, QStringLiteral("frame broken"));
    nullFrames += boundedLogOccurrences(text, QStringLiteral("frame null"));
    nackRequests += boundedLogOccurrences(text, QStringLiteral("nack video"));
    if ((type != QtDebugMsg || !qEnvironmentVariable("RECEIVER_DEBUG").isEmpty()) && previousHandler)
        previousHandler(type, context, text);
}

class PrintReports : public IStatisticsObserver
{
public:
    void statistics(int, RtpReceiveCounter &counter) override
    {
        const int code = counter.keyFrameWanted ? WireConst::RtpReportKeyFrame : WireConst::RtpReport;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::printf("report %d expected %d received %d\n", code, counter.expectedCount(), counter.receivedCount());
        std::fflush(stdout);
        ++count;
    }
    std::atomic<int> count{0};

private:
    std::mutex m_mutex;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: rtp_stream_receiver GROUP PORT SSRC SENDER_ADDRESS NACK_PORT [IDLE_MS [DEADLINE_MS]]\n");
        return 64;
    }
    const QString group = args[1];
    const quint16 port = quint16(args[2].toUInt());
    const quint32 ssrc = args[3].toUInt(nullptr, 0);
    const QString senderAddress = args[4];
    const quint16 nackPort = quint16(args[5].toUInt());
    const qint64 idleMs = args.size() > 6 ? args[6].toLongLong() : 4000;
    const qint64 deadlineMs = args.size() > 7 ? args[7].toLongLong() : 90000;
    previousHandler = qInstallMessageHandler(countLines);

    TransUdper udper(true);
    udper.payloadSize = RtpConst::PayloadSize;
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), port, 0, false);
    RtpPackManager hub;
    hub.setUdper(&udper);
    PrintReports reports;
    RtpStreamReceiver receiver(&hub);
    RtpStreamReceiver::Config config;
    config.ssrc = ssrc;
    config.group = group;
    config.payloadSize = RtpConst::PayloadSize;
    config.seatCount = 3;
    config.audio = true;
    config.observer = &reports;
    config.debug = !qEnvironmentVariable("RECEIVER_DEBUG").isEmpty();

    QElapsedTimer clock;
    clock.start();
    while (udper.boundPort() == 0 && clock.elapsed() < 5000)
        QThread::msleep(5);
    if (udper.boundPort() == 0 || !receiver.start(config)) {
        std::fprintf(stderr, "receiver did not start\n");
        return 1;
    }
    receiver.startReports();
    receiver.connectTo(senderAddress, nackPort);
    hub.start(true, true);
    while (!udper.joinedGroups().contains(group) && clock.elapsed() < 5000)
        QThread::msleep(5);
    std::printf("ready\n");
    std::fflush(stdout);

    int frames = 0;
    int keyFrames = 0;
    int firstFrame = -1;
    int lastFrame = -1;
    bool contiguous = true;
    int sound = 0;
    qint64 lastAt = clock.elapsed();
    bool linked = false;
    while (clock.elapsed() < deadlineMs) {
        if (!linked && receiver.link()->verifiedLinks() > 0) {
            linked = true;
            std::printf("linked\n");
            std::fflush(stdout);
        }
        bool got = false;
        while (MediaFrame *frame = receiver.videoFrames()->pop()) {
            if (firstFrame < 0)
                firstFrame = frame->frameNumber;
            else if (quint16(lastFrame + 1) != frame->frameNumber)
                contiguous = false;
            lastFrame = frame->frameNumber;
            keyFrames += frame->frameKind == 1;
            ++frames;
            delete frame;
            got = true;
        }
        while (Speex_Rtp_Data *packet = receiver.audioFrames()->pop()) {
            ++sound;
            delete packet;
            got = true;
        }
        if (got)
            lastAt = clock.elapsed();
        else if (frames > 0 && clock.elapsed() - lastAt > idleMs)
            break;
        QThread::msleep(5);
    }

    const int links = receiver.link()->verifiedLinks();
    const int rebuilt = receiver.videoStore()->rebuiltCount();
    // What the stores refused: packets that disagreed, numbers far from the window or let go of
    // already, restarts.
    const int videoDropped = receiver.videoStore()->droppedCount();
    const int videoFar = receiver.videoStore()->farCount();
    const int videoLate = receiver.videoStore()->lateCount();
    const int videoRestarts = receiver.videoStore()->restartCount();
    const int soundFar = receiver.audioStore()->farCount();
    const int soundLate = receiver.audioStore()->lateCount();
    const int soundRestarts = receiver.audioStore()->restartCount();
    const qint64 receivedBytes = receiver.packer()->receivedBytes();
    const qint64 repairedBytes = receiver.packer()->repairedBytes();
    hub.stop();
    receiver.stop();
    udper.stop();
    std::printf("{\"frames\": %d, \"keyFrames\": %d, \"first\": %d, \"last\": %d, \"contiguous\": %s, "
                "\"sound\": %d, \"broken\": %d, \"null\": %d, \"rebuilt\": %d, \"nackRequests\": %d, "
                "\"links\": %d, \"receivedBytes\": %lld, \"repairedBytes\": %lld, \"reports\": %d, "
                "\"videoDropped\": %d, \"videoFar\": %d, \"videoLate\": %d, \"videoRestarts\": %d, "
                "\"soundFar\": %d, \"soundLate\": %d, \"soundRestarts\": %d}\n",
                frames, keyFrames, firstFrame, lastFrame, contiguous ? "true" : "false", sound, brokenFrames.load(),
                nullFrames.load(), rebuilt, nackRequests.load(), links, receivedBytes, repairedBytes,
                reports.count.load(), videoDropped, videoFar, videoLate, videoRestarts, soundFar, soundLate,
                soundRestarts);
    return frames > 0 ? 0 : 1;
}
