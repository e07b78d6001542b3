import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Dialogs 1.3
import Postil_PageVModel 1.0
import PostilModule 1.0
import "../../Draw/InkDrag"
import "../../DrawExt/Adorn"
import "../Part"

// Ink over the live desktop, with a round menu in a window of its own. A snip freezes the
// desktop so that a region of it, with the ink, can be saved or handed to an activity.
Item {
    id: page
    objectName: "postilPage"
    anchors.fill: parent
    focus: true

    Postil_PageVModel { id: vm; objectName: "postilVModel"; diskWindow: disk }
    readonly property bool snipping: PostilModule.imageKey !== 0
    readonly property int x1: Math.round(selection.box.x)
    readonly property int x2: Math.round(selection.box.x + selection.box.width)
    readonly property int y1: Math.round(selection.box.y)
    readonly property int y2: Math.round(selection.box.y + selection.box.height)

    Component.onCompleted: {
        vm.componentLoad()
        tools.choose("pen")
        page.forceActiveFocus()
    }
    Keys.onEscapePressed: PostilModule.snipLeave()

    function quit() {
        disk.close()
        Window.window.close()
    }

    // The window overlaps the screen by one pixel on every side.
    Item {
        id: screenArea
        x: 1; y: 1
        width: PostilModule.screenWidth; height: PostilModule.screenHeight

        // Catches the pointer where no ink tool is chosen, so that the window is never see-through
        // for clicks by accident; the pointer tool makes the window pass clicks on.
        Rectangle { anchors.fill: parent; color: "#01000000" }
        Image {
            id: snip
            anchors.fill: parent
            visible: page.snipping
            cache: false
            source: page.snipping ? "image://postil/" + PostilModule.imageKey : ""
        }
        InkCanvas {
            id: canvas
            anchors.fill: parent
            ink: PostilModule.ink
            enabled: !page.snipping || tools.tool !== "none"
        }
        SelectionFrame {
            id: selection
            anchors.fill: parent
            visible: page.snipping
            active: page.snipping && tools.tool === "none"
        }
    }
    onSnippingChanged: { selection.reset(); if (snipping) tools.choose("none") }

    UserFileDialog {
        id: saveDialog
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
        objectName: "postilBar"
        visible: page.snipping && selection.chosen
        color: "#f4f6fa"
        radius: 4
        width: barRow.width + 8; height: barRow.height + 8
        x: Math.max(0, Math.min(page.width - width, x2 - width))
        y: y2 + height + 8 < page.height ? y2 + 6 : Math.max(0, y1 - height - 6)
        Row {
            id: barRow
            x: 4; y: 4
            spacing: 2
            ToolBarButton { text: "保存"; onClicked: { saveDialog.action = "save"; saveDialog.open() } }
            ToolBarButton { text: "下发"; onClicked: { saveDialog.action = "distribute"; saveDialog.open() } }
            ToolBarButton { text: "抢答"; onClicked: vm.responder(x1, x2, y1, y2) }
            ToolBarButton { text: "投票"; onClicked: vm.vote(x1, x2, y1, y2) }
            ToolBarButton { text: "判断"; onClicked: vm.trueOfFalse(x1, x2, y1, y2) }
            ToolBarButton { text: "关闭"; onClicked: PostilModule.snipLeave() }
        }
    }

    // The round menu: buttons on a ring, the window masked to their circles.
    Window {
        id: disk
        objectName: "postilDisk"
        flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool
        color: "transparent"
        width: 260; height: 260
        x: Screen.width - width - 40
        y: Screen.height - height - 80
        visible: page.Window.window && page.Window.window.visible

        readonly property var buttons: [
            { name: "quit", text: "退出" }, { name: "shape", text: "图形" }, { name: "pen", text: "画笔" },
            { name: "move", text: "移动" }, { name: "eraser", text: "橡皮" }, { name: "pointer", text: "鼠标" },
            { name: "undo", text: "撤销" }, { name: "redo", text: "重做" }, { name: "snip", text: "截取" } ]
        readonly property real ring: 95
        readonly property int size: 46

        function press(name) {
            if (name === "quit") page.quit()
            else if (name === "pen" || name === "shape" || name === "eraser") {
                PostilModule.mousePicked = false
                tools.choose(name)
            } else if (name === "pointer") {
                tools.choose("none")
                PostilModule.mousePicked = true
            } else if (name === "undo") PostilModule.ink.undo()
            else if (name === "redo") PostilModule.ink.redo()
            else if (name === "snip") { PostilModule.mousePicked = false; PostilModule.snipEnter() }
        }
        function applyMask() {
            vm.maskClear()
            vm.maskEllipse(width / 2 - 28, height / 2 - 28, 56, 56)
            for (let i = 0; i < buttons.length; ++i) {
                const a = 2 * Math.PI * i / buttons.length - Math.PI / 2
                vm.maskEllipse(width / 2 + ring * Math.cos(a) - size / 2, height / 2 + ring * Math.sin(a) - size / 2, size, size)
            }
            vm.maskApply(disk)
        }
        onVisibleChanged: if (visible) { applyMask(); vm.diskOwned() }

        // The middle: drag to move the menu.
        Rectangle {
            width: 56; height: 56; radius: 28
            anchors.centerIn: parent
            color: "#2080f0"
            Text { anchors.centerIn: parent; text: "菜单"; color: "white" }
            MouseArea {
                anchors.fill: parent
                property point from
                onPressed: from = Qt.point(mouse.x, mouse.y)
                onPositionChanged: { disk.x += mouse.x - from.x; disk.y += mouse.y - from.y }
            }
        }
        Repeater {
            model: disk.buttons
            Rectangle {
                readonly property real angle: 2 * Math.PI * index / disk.buttons.length - Math.PI / 2
                width: disk.size; height: disk.size; radius: disk.size / 2
                x: disk.width / 2 + disk.ring * Math.cos(angle) - width / 2
                y: disk.height / 2 + disk.ring * Math.sin(angle) - height / 2
                readonly property bool on: tools.tool === modelData.name
                                           || (modelData.name === "pointer" && PostilModule.mousePicked)
                color: on ? "#2080f0" : "white"
                border.color: "#2080f0"
                Text { anchors.centerIn: parent; text: modelData.text; font.pixelSize: 12
                       color: parent.on ? "white" : "#2080f0" }
                MouseArea { anchors.fill: parent; onClicked: disk.press(modelData.name) }
            }
        }
        InkTools {
            id: tools
            visible: false
            ink: PostilModule.ink
        }
    }
}
