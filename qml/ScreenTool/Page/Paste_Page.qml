import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Dialogs 1.3
import Paste_PageVModel 1.0
import ScreenShotModule 1.0
import ImagePaintedItem 1.0
import "../../Draw/InkDrag"
import "../../DrawExt/Adorn"
import "../Part"

// The picture of a paste window inside its shadow margin: drag moves the window, the wheel zooms
// around the pointer, the edges resize, and the ink bar beside it offers turning, ink, copy, save.
Item {
    id: page
    objectName: "pastePage"
    anchors.fill: parent
    focus: true

    Paste_PageVModel { id: vm; objectName: "pasteVModel" }
    readonly property var win: Window.window
    readonly property bool odd: vm.imageRotateType % 2 !== 0

    Component.onCompleted: {
        vm.componentLoad()
        // The kept picture is the whole capture; the window shows the pasted part of it.
        picture.loadImageData(vm.imageData, vm.pasteX, vm.pasteY, vm.pasteWidth, vm.pasteHeight)
        vm.winCompleted(true)
        page.forceActiveFocus()
    }
    Keys.onEscapePressed: ScreenShotModule.closeWindow(vm.imageKey)

    // The shadow around the picture.
    Rectangle {
        visible: vm.shadowDisplayed
        x: vm.leftMargin - vm.shadowSize; y: vm.topMargin - vm.shadowSize
        width: page.width - vm.leftMargin - vm.rightMargin + 2 * vm.shadowSize
        height: page.height - vm.topMargin - vm.bottomMargin + 2 * vm.shadowSize
        radius: vm.shadowSize
        color: vm.shadowColor
        opacity: 0.5
    }

    Item {
        id: pictureArea
        x: vm.leftMargin; y: vm.topMargin
        width: page.width - vm.leftMargin - vm.rightMargin
        height: page.height - vm.topMargin - vm.bottomMargin
        clip: true

        // The picture as loaded, turned about its centre; the ink is drawn in the turned frame.
        ImagePaintedItem {
            id: picture
            objectName: "pastePicture"
            width: page.odd ? pictureArea.height : pictureArea.width
            height: page.odd ? pictureArea.width : pictureArea.height
            anchors.centerIn: parent
            rotation: vm.imageRotateType * 90
        }
        InkCanvas {
            id: canvas
            anchors.fill: parent
            ink: vm.ink
            inkScale: vm.scale
            enabled: tools.tool !== "none"
        }
        MouseArea {
            anchors.fill: parent
            enabled: tools.tool === "none"
            property point from
            onPressed: from = Qt.point(mouse.x, mouse.y)
            onPositionChanged: vm.winMove(mouse.x - from.x, mouse.y - from.y)
            onReleased: vm.winCompleted()
            onWheel: vm.winScale(wheel.angleDelta.y > 0 ? 1 : -1, wheel.x, wheel.y)
            onDoubleClicked: ScreenShotModule.closeWindow(vm.imageKey)
        }
    }

    // Edge handles.
    PasteEdge { vm: vm; kind: 1; x: 0; y: vm.topMargin; width: vm.leftMargin; height: pictureArea.height; cursorShape: Qt.SizeHorCursor }
    PasteEdge { vm: vm; kind: 2; x: page.width - vm.rightMargin; y: vm.topMargin; width: vm.rightMargin; height: pictureArea.height; cursorShape: Qt.SizeHorCursor }
    PasteEdge { vm: vm; kind: 3; x: vm.leftMargin; y: 0; width: pictureArea.width; height: vm.topMargin; cursorShape: Qt.SizeVerCursor }
    PasteEdge { vm: vm; kind: 4; x: vm.leftMargin; y: page.height - vm.bottomMargin; width: pictureArea.width; height: vm.bottomMargin; cursorShape: Qt.SizeVerCursor }
    PasteEdge { vm: vm; kind: 5; x: 0; y: 0; width: vm.leftMargin; height: vm.topMargin; cursorShape: Qt.SizeFDiagCursor }
    PasteEdge { vm: vm; kind: 6; x: page.width - vm.rightMargin; y: page.height - vm.bottomMargin; width: vm.rightMargin; height: vm.bottomMargin; cursorShape: Qt.SizeFDiagCursor }

    Rectangle {
        visible: vm.markMode === 1
        anchors.centerIn: pictureArea
        width: 64; height: 28; radius: 4; color: "#cc000000"
        Text { anchors.centerIn: parent; color: "white"; text: Math.round(vm.scale * 100) + "%" }
    }

    UserFileDialog {
        id: saveDialog
        startFolder: "file://" + ScreenShotModule.saveDir
        title: "保存为"
        selectExisting: false
        nameFilters: ["Image files (*.jpg *.png)", "All files (*)"]
        onAccepted: vm.saveAs(picture, canvas.surface, fileUrl.toString())
    }

    // The ink bar lives in a window of its own, beside the picture on the screen.
    Window {
        id: barWindow
        flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool
        visible: !vm.inkBarHide && page.win && page.win.visible
        x: vm.inkBarX; y: vm.inkBarY
        width: barRow.width + 8; height: barRow.height + 8
        color: "#f4f6fa"
        onWidthChanged: vm.inkBarMaxWidth = width
        Row {
            id: barRow
            x: 4; y: 4
            spacing: 2
            InkTools { id: tools; ink: vm.ink }
            ToolBarButton { text: "左转"; onClicked: vm.rotateImage(vm.imageRotateType - 1) }
            ToolBarButton { text: "右转"; onClicked: vm.rotateImage(vm.imageRotateType + 1) }
            ToolBarButton { text: "复制"; onClicked: vm.copy(picture, canvas.surface) }
            ToolBarButton { text: "保存"; onClicked: { saveDialog.open() } }
            ToolBarButton { text: "关闭"; onClicked: ScreenShotModule.closeWindow(vm.imageKey) }
        }
    }
}
