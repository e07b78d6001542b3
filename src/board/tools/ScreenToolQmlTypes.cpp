#include "board/tools/ScreenToolQmlTypes.h"

#include "board/tools/Paste_PageVModel.h"
#include "board/tools/Postil_PageVModel.h"
#include "board/tools/ScreenShot_PageVModel.h"

#include <QQmlEngine>

void registerScreenToolQmlTypes()
{
    qmlRegisterType<ScreenShot_PageVModel>("ScreenShot_PageVModel", 1, 0, "ScreenShot_PageVModel");
    qmlRegisterType<Paste_PageVModel>("Paste_PageVModel", 1, 0, "Paste_PageVModel");
    qmlRegisterType<Postil_PageVModel>("Postil_PageVModel", 1, 0, "Postil_PageVModel");
}
