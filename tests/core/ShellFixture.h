#pragma once

#include "core/FramelessWindow.h"
#include "core/ImagePaintedItem.h"
#include "core/ImageScan_Floating.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "core/MenuToolPart.h"
#include "core/Notice_Floating.h"
#include "core/PixelPaintedItem.h"
#include "core/QmlSingleton.h"
#include "core/ThemeSingletons.h"

#include <QQmlEngine>

#include <memory>

// The shell's services and QML registrations as main sets them up, for tests that load the windows.
struct ShellFixture
{
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<ImageScan_Floating> imageScan = std::make_unique<ImageScan_Floating>();
    std::unique_ptr<Notice_Floating> noticeBoot = std::make_unique<Notice_Floating>();
    std::unique_ptr<Notice_Floating> noticeConsole = std::make_unique<Notice_Floating>();
    std::unique_ptr<MenuToolPart> menuTool = std::make_unique<MenuToolPart>(
        QStringLiteral("qrc:///Boot/Win/BootWin.qml"), QStringLiteral("qrc:///Boot/Win/ConsoleWin.qml"));
    std::unique_ptr<MenuConsolePart> menuConsole = std::make_unique<MenuConsolePart>();
    std::unique_ptr<MenuArgPart> menuArg = std::make_unique<MenuArgPart>(nullptr);

    ShellFixture()
    {
        menuTool->setEngine(engine.get());
        FramelessWindow::registerQmlType();
        qmlRegisterType<ImagePaintedItem>("ImagePaintedItem", 1, 0, "ImagePaintedItem");
        qmlRegisterType<PixelPaintedItem>("PixelPaintedItem", 1, 0, "PixelPaintedItem");
        ImageScan_Floating::qmlTypeId = registerQmlSingleton("ImageScan_Floating", imageScan.get());
        Notice_Floating::qmlTypeIds() = {registerQmlSingleton("NoticeBoot_Floating", noticeBoot.get()),
                                         registerQmlSingleton("NoticeConsole_Floating", noticeConsole.get())};
        MenuConsolePart::qmlTypeId = registerQmlSingleton("MenuConsolePart", menuConsole.get());
        MenuToolPart::qmlTypeId = registerQmlSingleton("MenuToolPart", menuTool.get());
        MenuArgPart::qmlTypeId = registerQmlSingleton("MenuArgPart", menuArg.get());
        ThemeSingletons::registerTypes();
    }

    // Services first, then the engine, as main tears down.
    ~ShellFixture()
    {
        menuTool.reset();
        menuConsole.reset();
        menuArg.reset();
        imageScan.reset();
        noticeBoot.reset();
        noticeConsole.reset();
        engine.reset();
    }
};
