#include "net/wire/WireConst.h"

namespace WireConst {

bool centralAccepts(quint32 code)
{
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

bool seatAccepts(quint32 code)
{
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

} // namespace WireConst
