import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Dialogs 1.3
import ScreenShot_PageVModel 1.0
import ScreenShotModule 1.0
import "../../Draw/InkDrag"
import "../Part"

// The frozen screen: drag a selection, draw on it, then copy, save, pin it as a paste window or
// hand it to an activity. Escape closes, Ctrl+C copies.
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
        if (event.key === Qt.Key_C && (event.modifiers & Qt.ControlModifier) && selection.chosen)
            vm.copy(x1, x2, y1, y2)
    }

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

    FileDialog {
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
            ToolBarButton { text: "保存"; onClicked: { saveDialog.action = "save"; saveDialog.folder = "file://" + ScreenShotModule.saveDir; saveDialog.open() } }
            ToolBarButton { text: "下发"; onClicked: { saveDialog.action = "distribute"; saveDialog.open() } }
            ToolBarButton { text: "抢答"; onClicked: vm.responder(x1, x2, y1, y2) }
            ToolBarButton { text: "投票"; onClicked: vm.vote(x1, x2, y1, y2) }
            ToolBarButton { text: "判断"; onClicked: vm.trueOfFalse(x1, x2, y1, y2) }
            ToolBarButton { text: "重选"; onClicked: { tools.tool = "none"; selection.reset() } }
            ToolBarButton { text: "关闭"; onClicked: ScreenShotModule.closeWindow(vm.imageKey) }
        }
    }
}
