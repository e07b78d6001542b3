#include "classroom/central/session/ActivityHold.h"

#include "net/wire/WireConst.h"

QString runningActivityText(int kind)
{
    switch (kind) {
    case WireConst::KindNone:
        return QString();
    case WireConst::KindResponder:
        return QStringLiteral("正在抢答");
    case WireConst::KindVote:
        return QStringLiteral("正在投票");
    case WireConst::KindTrueOrFalse:
        return QStringLiteral("正在判断");
    case WireConst::KindFileDistribute:
        return QStringLiteral("文件下发页面已打开");
    // The desktop and the camera share this kind.
    case WireConst::KindScreenShare:
        return QStringLiteral("正在向学生共享画面");
    case WireConst::KindDesktopMonitor:
        return QStringLiteral("正在监控学生屏幕");
    case WireConst::KindVideoLive:
        return QStringLiteral("网络影院进行中");
    case WireConst::KindCameraMonitor:
        return QStringLiteral("正在查看学生摄像头");
    default:
        return QStringLiteral("其他活动进行中");
    }
}

QString activityHeldBy(int runningKind, int ownKind)
{
    return runningKind == ownKind ? QString() : runningActivityText(runningKind);
}
