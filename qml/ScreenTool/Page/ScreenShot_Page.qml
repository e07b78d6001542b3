import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Dialogs 1.3
import ScreenShot_PageVModel 1.0
import ScreenShotModule 1.0
import PixelPaintedItem 1.0
import "../../Draw/InkDrag"
import "../../DrawExt/Adorn"
import "../../DrawExt/Notice"
import "../Part"

// The frozen screen: drag a selection, draw on it, then copy, save, pin it as a paste window or
// hand it to an activity. Escape closes, Ctrl+C copies. Until a selection is made a magnifier
// follows the pointer with the pixel's position and colour: the arrow keys move the pointer by
// one pixel, C copies the colour, Shift switches between #rrggbb and rgb(r,g,b).
Item {
    id: page
    objectName: "screenShotPage"
    anchors.fill: parent
    focus: true

    ScreenShot_PageVModel { id: vm; objectName: "screenShotVModel" }

    readonly property int x1: Math.round(selection.box.x)
    readonly property int x2: Math.round(selection.box.x + selection.box.width)
    readonly property int y1: Math.round(selection.box.y)
    readonly property int y2: Math.round(selection.box.y + selection.box.height)

    Component.onCompleted: {
        vm.componentLoad()
        ScreenShotModule.ink = vm.ink
        ScreenShotModule.rectangle = selection.box
        page.forceActiveFocus()
    }
    Keys.onEscapePressed: ScreenShotModule.closeWindow(vm.imageKey)
    Keys.onPressed: {
        if (event.key === Qt.Key_C && (event.modifiers & Qt.ControlModifier) && selection.chosen) {
            vm.copy(x1, x2, y1, y2)
        } else if (magnifier.visible && event.key === Qt.Key_C) {
            vm.pixelCopy(pixel)
            notices.notify("已复制", magnifier.colorText, 1, 1500)
        } else if (magnifier.visible && event.key === Qt.Key_Shift) {
            vm.htmlDisplayed = !vm.htmlDisplayed
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            vm.pixelMove(event.key === Qt.Key_Left ? -1 : 1, false)
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            vm.pixelMove(event.key === Qt.Key_Up ? -1 : 1, true)
        } else {
            return
        }
        event.accepted = true
    }

    // Where the pointer is over the capture (in its pixels).
    HoverHandler { id: hover }
    readonly property point pointer: hover.point.position
    onImageChanged: pixel.loadImageData(vm.imageData, vm.imageExt, 21, 21)
    readonly property var image: vm.imageData

    Image {
        id: shot
        objectName: "shot"
        x: 0; y: 0
        width: vm.shotWidth; height: vm.shotHeight
        source: vm.imageKey > 0 ? "image://screenshot/" + vm.imageKey : ""
        cache: false
    }
    InkCanvas {
        id: canvas
        x: 0; y: 0
        width: vm.shotWidth; height: vm.shotHeight
        ink: vm.ink
        enabled: tools.tool !== "none"
    }
    SelectionFrame {
        id: selection
        anchors.fill: shot
        active: tools.tool === "none"
    }

    // The magnifier and the pixel's colour, beside the pointer.
    Rectangle {
        id: magnifier
        objectName: "magnifier"
        readonly property int px: Math.max(0, Math.min(vm.shotWidth - 1, Math.floor(page.pointer.x)))
        readonly property int py: Math.max(0, Math.min(vm.shotHeight - 1, Math.floor(page.pointer.y)))
        readonly property string colorText: vm.htmlDisplayed ? pixel.htmlColor
                                            : "rgb(" + pixel.rColor + "," + pixel.gColor + "," + pixel.bColor + ")"
        visible: !selection.chosen && hover.hovered
        width: 140
        height: 140 + info.height + 8
        x: page.pointer.x + 20 + width < page.width ? page.pointer.x + 20 : page.pointer.x - 20 - width
        y: page.pointer.y + 20 + height < page.height ? page.pointer.y + 20 : page.pointer.y - 20 - height
        color: "#e6202020"
        radius: 4
        onPxChanged: pixel.follow()
        onPyChanged: pixel.follow()
        PixelPaintedItem {
            id: pixel
            objectName: "pixelPicker"
            x: 4; y: 4
            width: 132; height: 132
            function follow() {
                pixelX = magnifier.px
                pixelY = magnifier.py
                calcPixel()
                update()
            }
        }
        // The pixel itself, in the middle of the enlarged window.
        Rectangle { x: 4 + 66 - 3; y: 4 + 66 - 3; width: 6; height: 6; color: "transparent"; border.color: "white" }
        Column {
            id: info
            x: 6
            y: 140
            Text { objectName: "pixelPosition"; color: "white"; font.pixelSize: 12
                   text: "(" + magnifier.px + ", " + magnifier.py + ")" }
            Row {
                spacing: 6
                Rectangle { width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter; color: pixel.htmlColor || "black"
                            border.color: "white" }
                Text { objectName: "pixelColor"; color: "white"; font.pixelSize: 12; text: magnifier.colorText }
            }
            Text { color: "#b0b8c8"; font.pixelSize: 11; text: "C 复制颜色  Shift 切换格式" }
        }
    }

    // Notices of the tools (no class running, a save that failed) over the frozen screen.
    Notification { id: notices; objectName: "screenShotNotices" }
    OptionalSingleton { id: consoleNotices; name: "NoticeConsole_Floating" }
    Connections {
        target: consoleNotices.instance
        ignoreUnknownSignals: true
        function onNotify(title, text, type, timeout) { notices.notify(title, text, type, timeout) }
    }

    UserFileDialog {
        id: saveDialog
        startFolder: "file://" + ScreenShotModule.saveDir
        title: "保存为"
        selectExisting: false
        nameFilters: ["Image files (*.jpg *.png)", "All files (*)"]
        property string action: "save"
        onAccepted: {
            if (action === "save")
                vm.save(x1, x2, y1, y2, fileUrl.toString())
            else
                vm.distribute(x1, x2, y1, y2, fileUrl.toString())
        }
    }

    Rectangle {
        id: bar
        objectName: "screenShotBar"
        visible: selection.chosen
        color: "#f4f6fa"
        radius: 4
        width: row.width + 8
        height: row.height + 8
        x: Math.max(0, Math.min(page.width - width, x2 - width))
        y: y2 + height + 8 < page.height ? y2 + 6 : Math.max(0, y1 - height - 6)
        Row {
            id: row
            x: 4; y: 4
            spacing: 2
            InkTools { id: tools; ink: vm.ink }
            ToolBarButton { text: "钉图"; onClicked: ScreenShotModule.paste() }
            ToolBarButton { objectName: "copyButton"; text: "复制"; onClicked: vm.copy(x1, x2, y1, y2) }
            ToolBarButton { text: "保存"; onClicked: { saveDialog.action = "save"; saveDialog.open() } }
            ToolBarButton { text: "下发"; onClicked: { saveDialog.action = "distribute"; saveDialog.open() } }
            ToolBarButton { text: "抢答"; onClicked: vm.responder(x1, x2, y1, y2) }
            ToolBarButton { text: "投票"; onClicked: vm.vote(x1, x2, y1, y2) }
            ToolBarButton { text: "判断"; onClicked: vm.trueOfFalse(x1, x2, y1, y2) }
            ToolBarButton { text: "重选"; onClicked: { tools.tool = "none"; selection.reset() } }
            ToolBarButton { text: "关闭"; onClicked: ScreenShotModule.closeWindow(vm.imageKey) }
        }
    }
}
