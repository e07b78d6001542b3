#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/WireConst.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <typeinfo>

// The codes the protocol has each end read off the wire; the tables of an end together must take
// these and no others.
namespace ProtocolCodes {

inline bool centralReads(quint32 code)
{
    using namespace WireConst;
    switch (code) {
    case Login: case HandsUp: case HandsDown: case NameEditRequest: case NameEditCancel:
    case ScreenReport: case PowerReport: case DistributeReport: case DistributeNeed:
    case DistributeProgress: case ResponderAnswer: case VoteAnswer: case RtpReport:
    case RtpReportKeyFrame: case TrueOrFalseAnswer: case MonitorRequest: case CameraPending:
    case CameraReport: case CameraRequest: case SignIn:
        return true;
    default:
        return false;
    }
}

inline bool seatReads(quint32 code)
{
    using namespace WireConst;
    switch (code) {
    case LoginResult: case LoggedOut: case LoginConfirm: case AnnouncementKey: case BlackScreen:
    case AllowExit: case FilePort: case MulticastGroup: case SyncVideoState: case MonitorState:
    case AllowUpload: case HandsDown: case NameEditAccepted: case NameEditCancel:
    case DistributeStage: case DistributeAttribute: case DistributeAsk: case DistributePeer:
    case VorelindFinish: case DistributeFiles: case ScreenShare:
    case ResponderOpen: case ResponderQuestion: case ResponderActivate: case ResponderAnswer:
    case ResponderReply: case ResponderGrade:
    case VoteOpen: case VoteContent: case VoteBegin: case VoteAnswer: case VoteReply:
    case VoteCollect: case VoteEnd: case VoteRight:
    case RtpPeer: case KeyFrameRequest:
    case TrueOrFalseOpen: case TrueOrFalseQuestion: case TrueOrFalseBegin: case TrueOrFalseAnswer:
    case TrueOrFalseReply: case TrueOrFalseCollect: case TrueOrFalseEnd: case TrueOrFalseRight:
    case MonitorResponse: case MonitorMouseMove: case MonitorMouseClick: case MonitorKeyboard:
    case PowerShutdown: case PowerRestart: case PowerCancel:
    case VideoLive: case VideoLiveSession:
    case CameraQuery: case CameraState: case CameraReportGrant: case CameraResponse:
    case CameraFocus: case CameraFocusEnd:
    case CoopName: case SignInStart: case SignInReply: case SignInStop:
        return true;
    default:
        return false;
    }
}

} // namespace ProtocolCodes

// Walks every command code (0 to 255) through a table of command routes. Each routed code must
// take the class CommandFactory makes for it. Given the codes an end reads off the wire
// (`readsOffWire`), each of them must also be routed, unless the end handles it before its table
// (`handledBefore`). A code registered twice is a fault too. One line per fault; none when the
// table is sound.
template<typename Table>
QStringList routeFaults(const Table &table, bool (*readsOffWire)(quint32) = nullptr,
                        const std::set<quint32> &handledBefore = {})
{
    QStringList faults;
    for (quint32 code = 0; code <= 255; ++code) {
        const std::unique_ptr<BasicCommand> made(CommandFactory::createForCode(code));
        if (table.routes(code)) {
            if (!made)
                faults << QStringLiteral("%1: routed, but the factory has no class for it").arg(code);
            else if (!table.accepts(code, *made)) {
                const BasicCommand &instance = *made;
                faults << QStringLiteral("%1: the route takes %2, the factory makes %3")
                              .arg(code)
                              .arg(QString::fromLatin1(table.typeOf(code)->name()))
                              .arg(QString::fromLatin1(typeid(instance).name()));
            }
        } else if (readsOffWire && readsOffWire(code) && !handledBefore.count(code)) {
            faults << QStringLiteral("%1: read off the wire, but not routed").arg(code);
        }
    }
    for (const quint32 code : table.rebound())
        faults << QStringLiteral("%1: registered twice, the earlier handler never runs").arg(code);
    return faults;
}
