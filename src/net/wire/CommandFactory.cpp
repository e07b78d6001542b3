#include "net/wire/CommandFactory.h"

#include "core/ByteCodec.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/StreamCommands.h"


#include <memory>

using namespace WireConst;

BasicCommand *CommandFactory::createForCode(quint32 code)
{
    switch (code) {
    case Login:
        return new LoginCmdEvent;
    case LoginResult:
        return new LoginResultCommand;
    case LoggedOut: case HandsUp: case HandsDown: case NameEditAccepted: case NameEditCancel:
    case VoteCollect: case VoteEnd: case KeyFrameRequest: case TrueOrFalseCollect:
    case TrueOrFalseEnd: case PowerShutdown: case PowerRestart: case PowerCancel: case CameraQuery:
    case CameraPending: case CameraReportGrant: case CameraFocusEnd: case SignIn: case SignInStop:
        return new BasicCommand;
    case LoginConfirm: case VoteBegin:
        return new BasicInt64Command;
    case AnnouncementKey: case MulticastGroup: case NameEditRequest: case ScreenReport:
    case ResponderQuestion: case TrueOrFalseQuestion:
        return new BasicStringCommand;
    case BlackScreen: case AllowExit: case FilePort: case AllowUpload: case VorelindFinish:
    case ResponderActivate: case ResponderAnswer: case ResponderReply: case ResponderGrade:
    case VoteReply: case TrueOrFalseAnswer: case TrueOrFalseReply: case TrueOrFalseRight:
    case SignInReply:
        return new BasicIntCommand;
    case SyncVideoState:
        return new SyncVideoStateCommand;
    case MonitorState:
        return new MonitorStateCommand;
    case PowerReport:
        return new PowerReportCommand;
    case DistributeStage:
        return new DistributeStageCommand;
    case DistributeAttribute:
        return new DistributeAttributeCommand;
    case DistributeAsk:
        return new DistributeAskCommand;
    case DistributeReport:
        return new DistributeReportCommand;
    case DistributeNeed: case DistributeFiles:
        return new DistributeFileCommand;
    case DistributePeer:
        return new DistributePeerCommand;
    case DistributeProgress:
        return new DistributeProgressCommand;
    case ScreenShare:
        return new ScreenShareCommand;
    case ResponderOpen: case VoteOpen: case TrueOrFalseOpen:
        return new AnswerGeneralCommand;
    case VoteContent:
        return new VoteContentCommand;
    case VoteAnswer: case VoteRight:
        return new VoteAnswerCommand;
    case RtpReport: case RtpReportKeyFrame:
        return new RtpReportCommand;
    case RtpPeer:
        return new RtpPeerCommand;
    case TrueOrFalseBegin:
        return new TrueOfFalseBeginCommand;
    case MonitorRequest:
        return new MonitorRequestCommand;
    case MonitorResponse:
        return new MonitorResponseCommand;
    case MonitorMouseMove:
        return new MonitorMouseMoveCommand;
    case MonitorMouseClick:
        return new MonitorMouseClickCommand;
    case MonitorKeyboard:
        return new MonitorKeyboardCommand;
    case VideoLive:
        return new VideoLiveCommand;
    case VideoLiveSession:
        return new VideoLiveSessionCommand;
    case CameraState:
        return new CameraStateCommand;
    case CameraReport:
        return new CameraReportCommand;
    case CameraRequest:
        return new CameraRequestCommand;
    case CameraResponse:
        return new CameraResponseCommand;
    case CameraFocus:
        return new CameraFocusCommand;
    case CoopName:
        return new CoopNameCommand;
    case SignInStart:
        return new SignInCommand;
    default:
        return nullptr;
    }
}

quint32 CommandFactory::frameCode(const uint8_t *frame, int length)
{
    if (!frame || length < HeadDataSize)
        return 0;
    return readIntBE(frame);
}

bool CommandFactory::readFrame(BasicCommand &command, const uint8_t *frame, int length)
{
    if (!frame || length < HeadDataSize)
        return false;
    command.lend(frame, length);
    const bool ok = command.read();
    command.detach();
    return ok;
}

BasicCommand *CommandFactory::fromFrame(const uint8_t *frame, int length, Status *status, int linkNumber)
{
    auto report = [status](Status s) {
        if (status)
            *status = s;
    };
    if (!frame || length < HeadDataSize) {
        report(Malformed);
        return nullptr;
    }
    std::unique_ptr<BasicCommand> command(createForCode(frameCode(frame, length)));
    if (!command) {
        report(Ignored);
        return nullptr;
    }
    command->linkNumber = linkNumber;
    if (!readFrame(*command, frame, length)) {
        report(Malformed);
        return nullptr;
    }
    report(Parsed);
    return command.release();
}
