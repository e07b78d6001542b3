#include "app/AppQmlTypes.h"

#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkPaintedItem.h"
#include "board/ink/InkPlayer.h"
#include "board/ink/MenuEraser.h"
#include "board/ink/MenuMosaic.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"
#include "board/tools/ScreenToolQmlTypes.h"
#include "board/whiteboard/CanvasMenu_VModel.h"
#include "board/whiteboard/Canvas_VModel.h"
#include "board/whiteboard/Whiteboard_PageVModel.h"
#include "classroom/central/collection/FileCollection_PageVModel.h"
#include "classroom/central/roster/CameraDevice_VModel.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/Handsup_SubPageVModel.h"
#include "classroom/central/roster/NameEdit_SubPageVModel.h"
#include "classroom/central/roster/SeatHost_PageVModel.h"
#include "classroom/central/roster/TeamEdit_SubPageVModel.h"
#include "classroom/central/roster/Team_SubPageVModel.h"
#include "classroom/central/session/Announcement_SubPageVModel.h"
#include "classroom/central/session/LinkLog_SubPageVModel.h"
#include "classroom/central/templates/ResponderEdit_SubPageVModel.h"
#include "classroom/central/templates/TemplatePanel_PageVModel.h"
#include "classroom/central/templates/TrueOrFalseEdit_SubPageVModel.h"
#include "classroom/central/templates/VoteEdit_SubPageVModel.h"
#include "classroom/seat/CoopHome_PageVModel.h"
#include "classroom/seat/CoopTop_PageVModel.h"
#include "classroom/seat/FileRecieve_PageVModel.h"
#include "cloud/MinePanel_PageVModel.h"
#include "cloud/PersonalCenter_SubPageVModel.h"
#include "core/AdminLimit.h"
#include "core/BitrateSetting_SubPageVModel.h"
#include "core/CaptchaPaintedItem.h"
#include "core/ConsolePanel_PageVModel.h"
#include "core/CoopLimit.h"
#include "core/FramelessWindow.h"
#include "core/ImagePaintedItem.h"
#include "core/MenuToolPart.h"
#include "core/PixelPaintedItem.h"
#include "core/QRCodePaintedItem.h"
#include "core/Screenshot_SubPageVModel.h"
#include "core/ToolBoxEdit_SubPageVModel.h"
#include "core/ToolBoxPanel_PageVModel.h"
#include "files/client/FtpUploadWorker.h"
#include "history/HistoryQmlTypes.h"
#include "media/MediaQmlTypes.h"
#include "media/camera/NativeCameraPresenter.h"
#include "share/central/Camera_PageVModel.h"
#include "share/central/Video_PageVModel.h"

#include <QQmlEngine>

void registerAppQmlTypes()
{
    qmlRegisterType<DragGraphicBar>("DragGraphicBar", 1, 0, "DragGraphicBar");
    qmlRegisterType<DragLine>("DragLine", 1, 0, "DragLine");
    qmlRegisterType<DragRectangle>("DragRectangle", 1, 0, "DragRectangle");
    qmlRegisterType<InkItem>("InkItem", 1, 0, "InkItem");
    qmlRegisterType<InkManager>("InkManager", 1, 0, "InkManager");
    qmlRegisterType<InkPaintedItem>("InkPaintedItem", 1, 0, "InkPaintedItem");
    qmlRegisterType<MenuMosaic>("MenuMosaic", 1, 0, "MenuMosaic");
    qmlRegisterType<InkPlayer>("InkPlayer", 1, 0, "InkPlayer");
    qmlRegisterType<MenuPen>("MenuPen", 1, 0, "MenuPen");
    qmlRegisterType<MenuEraser>("MenuEraser", 1, 0, "MenuEraser");
    qmlRegisterType<MenuShape>("MenuShape", 1, 0, "MenuShape");
    qmlRegisterType<Whiteboard_PageVModel>("Whiteboard_PageVModel", 1, 0, "Whiteboard_PageVModel");
    qmlRegisterType<Canvas_VModel>("Canvas_VModel", 1, 0, "Canvas_VModel");
    qmlRegisterType<CanvasMenu_VModel>("CanvasMenu_VModel", 1, 0, "CanvasMenu_VModel");
    FramelessWindow::registerQmlType();
    registerMediaQmlTypes();
    qmlRegisterType<ImagePaintedItem>("ImagePaintedItem", 1, 0, "ImagePaintedItem");
    qmlRegisterType<PixelPaintedItem>("PixelPaintedItem", 1, 0, "PixelPaintedItem");
    qmlRegisterType<QRCodePaintedItem>("QRCodePaintedItem", 1, 0, "QRCodePaintedItem");
    qmlRegisterType<CaptchaPaintedItem>("CaptchaPaintedItem", 1, 0, "CaptchaPaintedItem");
    qmlRegisterType<ToolBoxPanel_PageVModel>("ToolBoxPanel_PageVModel", 1, 0, "ToolBoxPanel_PageVModel");
    qmlRegisterType<ToolBoxEdit_SubPageVModel>("ToolBoxEdit_SubPageVModel", 1, 0, "ToolBoxEdit_SubPageVModel");
    qmlRegisterType<BitrateSetting_SubPageVModel>("BitrateSetting_SubPageVModel", 1, 0, "BitrateSetting_SubPageVModel");
    qmlRegisterType<Screenshot_SubPageVModel>("Screenshot_SubPageVModel", 1, 0, "Screenshot_SubPageVModel");
    qmlRegisterType<ConsolePanel_PageVModel>("ConsolePanel_PageVModel", 1, 0, "ConsolePanel_PageVModel");
    qmlRegisterType<TemplatePanel_PageVModel>("TemplatePanel_PageVModel", 1, 0, "TemplatePanel_PageVModel");
    qmlRegisterType<ResponderEdit_SubPageVModel>("ResponderEdit_SubPageVModel", 1, 0, "ResponderEdit_SubPageVModel");
    qmlRegisterType<TrueOrFalseEdit_SubPageVModel>("TrueOrFalseEdit_SubPageVModel", 1, 0, "TrueOrFalseEdit_SubPageVModel");
    qmlRegisterType<VoteEdit_SubPageVModel>("VoteEdit_SubPageVModel", 1, 0, "VoteEdit_SubPageVModel");
    registerScreenToolQmlTypes();
    qmlRegisterType<MinePanel_PageVModel>("MinePanel_PageVModel", 1, 0, "MinePanel_PageVModel");
    qmlRegisterType<PersonalCenter_SubPageVModel>("PersonalCenter_SubPageVModel", 1, 0, "PersonalCenter_SubPageVModel");
    qmlRegisterType<Video_PageVModel>("Video_PageVModel", 1, 0, "Video_PageVModel");
    qmlRegisterType<FileCollection_PageVModel>("FileCollection_PageVModel", 1, 0, "FileCollection_PageVModel");
    qmlRegisterType<FileRecieve_PageVModel>("FileRecieve_PageVModel", 1, 0, "FileRecieve_PageVModel");
    qmlRegisterType<FtpUploadWorker>("FtpUploadWorker", 1, 0, "FtpUploadWorker");
    qmlRegisterType<CoopHome_PageVModel>("CoopHome_PageVModel", 1, 0, "CoopHome_PageVModel");
    qmlRegisterType<CoopTop_PageVModel>("CoopTop_PageVModel", 1, 0, "CoopTop_PageVModel");
    qmlRegisterType<CentralSeat_VModel>("CentralSeat_VModel", 1, 0, "CentralSeat_VModel");
    qmlRegisterType<Camera_PageVModel>("Camera_PageVModel", 1, 0, "Camera_PageVModel");
    qRegisterMetaType<NativeCameraPresenter *>("NativeCameraPresenter*");
    qRegisterMetaType<CameraDevice_VModel *>("CameraDevice_VModel*");
    qmlRegisterType<SeatHost_PageVModel>("SeatHost_PageVModel", 1, 0, "SeatHost_PageVModel");
    qmlRegisterType<Team_SubPageVModel>("Team_SubPageVModel", 1, 0, "Team_SubPageVModel");
    qmlRegisterType<TeamEdit_SubPageVModel>("TeamEdit_SubPageVModel", 1, 0, "TeamEdit_SubPageVModel");
    qmlRegisterType<Handsup_SubPageVModel>("Handsup_SubPageVModel", 1, 0, "Handsup_SubPageVModel");
    qmlRegisterType<NameEdit_SubPageVModel>("NameEdit_SubPageVModel", 1, 0, "NameEdit_SubPageVModel");
    qmlRegisterType<Announcement_SubPageVModel>("Announcement_SubPageVModel", 1, 0, "Announcement_SubPageVModel");
    qmlRegisterType<LinkLog_SubPageVModel>("LinkLog_SubPageVModel", 1, 0, "LinkLog_SubPageVModel");
    qmlRegisterType<CoopLimit>("CoopLimit", 1, 0, "CoopLimit");
    qmlRegisterType<AdminLimit>("AdminLimit", 1, 0, "AdminLimit");
    registerHistoryQmlTypes();
}
