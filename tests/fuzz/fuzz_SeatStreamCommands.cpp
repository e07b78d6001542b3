// fuzz-libs: share classroom_seat
// A logged-in seat's handling of the stream commands a central may send: the share's routes (72,
// 103, 70), the monitor and camera states and answers (21, 122, 172, 177), the live video's (161,
// 162) and the synchronised video's state (20), each read from the bytes the input gives and routed
// as the seat's session routes it, to the real modules (presenter, monitor and camera senders, live
// and synchronised video). Nothing must crash, hang or leak; at the end of each input every stream
// is stopped again, as the end of a login stops it.
#include "app/ActivityLists.h"
#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/FileReceiveModule.h"
#include "classroom/seat/FileUploadModule.h"
#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/reports/ReportPowerHelper.h"
#include "classroom/seat/reports/ReportScreenHelper.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/VoteResponseModule.h"
#include "core/AppConst.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "core/StorageGlobal.h"
#include "files/receive/FileReceiveHelper.h"
#include "history/LogGlobal.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/BasicCommand.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/WireConst.h"
#include "platform/PowerControl.h"
#include "share/seat/CameraSlaveModule.h"
#include "share/seat/CameraSlaveRoutes.h"
#include "share/seat/MonitorSlaveModule.h"
#include "share/seat/MonitorSlaveRoutes.h"
#include "share/seat/SharePresentModule.h"
#include "share/seat/SharePresentRoutes.h"
#include "share/seat/VideoLivePresentModule.h"
#include "share/seat/VideoLivePresentRoutes.h"
#include "share/seat/VideoSyncPresentModule.h"
#include "share/seat/VideoSyncPresentRoutes.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace WireConst;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The codes whose handling is fuzzed.
constexpr quint32 Codes[] = {ScreenShare, RtpPeer,   VorelindFinish, MonitorState, MonitorResponse, CameraState,
                             CameraResponse, VideoLive, VideoLiveSession, SyncVideoState, KeyFrameRequest};

// One seat as the program composes it, not linked to any central: commands reach its session's
// routes straight.
struct Seat
{
    Seat()
    {
        udper.setWatchAdapters(false);
        // The program's own list of activities: where two take one code, the one added later sees
        // it first.
        for (ISeatActivity *activity : activities)
            agent.addActivity(*activity);
    }

    void route(quint32 code, quint32 number, const uint8_t *body, int length)
    {
        QByteArray frame(HeadData::Size + length, '\0');
        HeadData head;
        head.type = code;
        head.number = number;
        head.write(reinterpret_cast<uint8_t *>(frame.data()), HeadData::Size);
        if (length > 0)
            std::memcpy(frame.data() + HeadData::Size, body, size_t(length));
        std::unique_ptr<BasicCommand> command(
            CommandFactory::fromFrame(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size()));
        if (command)
            agent.routes().route(command.get());
    }

    // What the end of a login stops: the reports, then every activity in the order it was added.
    void endAll()
    {
        agent.screenReporter()->stop();
        agent.powerReporter()->stop();
        for (ISeatActivity *activity : activities)
            activity->tearDown();
        emit agent.activitiesEnded();
    }

    SeatLinkWorker link{(1u << 16) | 4u, 0};
    TransUdper udper{true};
    FileReceiveHelper fileReceiver{&link, &udper, StorageGlobal::instance().receiveContent()->fileReceiveDir(),
                                   AppConst::fileMetaDirName()};
    SeatLoginPart loginPart;
    MenuConsolePart console;
    MenuArgPart arg{nullptr};
    FileUploadModule upload{&loginPart, &LogGlobal::instance()};
    SeatDnsModule dns{nullptr, &loginPart};
    FileReceiveModule receive{&fileReceiver};
    SignInResponseModule signIn{&link};
    ApplyModule apply{&link};
    ResponderResponseModule responder{&link, &fileReceiver, &loginPart};
    VoteResponseModule vote{&link, &fileReceiver};
    TrueOrFalseResponseModule trueOrFalse{&link, &fileReceiver};
    PowerControl power;
    RcmdModule rcmd{&power};
    MonitorSlaveModule monitor{&link};
    CameraSlaveModule camera{&link};
    SharePresentModule share{&link, &udper};
    VideoLivePresentModule live{&link, &udper};
    VideoSyncPresentModule sync{&link, &fileReceiver};
    VideoSyncPresentRoutes videoSyncRoutes{sync, fileReceiver};
    CameraSlaveRoutes cameraRoutes{camera};
    MonitorSlaveRoutes monitorRoutes{monitor};
    VideoLivePresentRoutes videoLiveRoutes{live};
    SharePresentRoutes shareRoutes{share};
    SeatAgentService agent{&link, &fileReceiver, &loginPart, &arg, &upload, &dns, &receive};
    const std::vector<ISeatActivity *> activities = ActivityLists::seat(*this);
};

Seat *theSeat()
{
    static int argc = 1;
    static char name[] = "fuzz_SeatStreamCommands";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir home;
    static const bool rooted = [] {
        qInstallMessageHandler(quiet);
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        return StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false);
    }();
    static QCoreApplication app(argc, argv);
    static Seat seat;
    (void)rooted;
    return &seat;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Seat &seat = *theSeat();
    // The login was confirmed: the central's clock, as code 4 brings it.
    const uint8_t clock[8] = {0, 0, 1, 0x8C, 0x1F, 0x2A, 0x3B, 0x4C};
    seat.route(LoginConfirm, 0, clock, sizeof clock);
    size_t at = 0;
    while (at + 3 <= size) {
        const quint32 code = Codes[data[at] % (sizeof Codes / sizeof Codes[0])];
        const quint32 number = data[at + 1] % 4;
        const int length = std::min<int>(data[at + 2], int(size - at - 3));
        seat.route(code, number, data + at + 3, length);
        at += 3 + size_t(length);
        QCoreApplication::processEvents();
    }
    seat.endAll();
    QCoreApplication::processEvents();
    return 0;
}
