import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Whiteboard_PageVModel 1.0
import "qrc:/Draw/InkDrag"

// The whiteboard: one page of ink at a time over an optional background picture, the page bar
// (previous, number, next, add, delete, save, reload) and the ink tools.
Rectangle {
    id: root
    color: "white"

    Whiteboard_PageVModel { id: vm }

    readonly property var fillModes: [Image.Stretch, Image.PreserveAspectFit, Image.PreserveAspectCrop,
        Image.Tile, Image.TileVertically, Image.TileHorizontally, Image.Pad]

    Component.onCompleted: vm.componentLoad()
    Component.onDestruction: vm.componentUnload()

    Item {
        id: sheet
        objectName: "sheet"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top }
        clip: true

        Image {
            anchors.fill: parent
            visible: vm.imageExist && vm.imagePath.length > 0
            source: visible ? "file:///" + vm.imagePath : ""
            fillMode: root.fillModes[Math.max(0, Math.min(6, vm.imageFillMode))]
        }
        InkCanvas {
            objectName: "canvas"
            anchors.fill: parent
            ink: vm.ink
            inkScale: vm.canvasMenu.scale
        }
    }

    Rectangle {
        id: bar
        objectName: "pageBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 44
        color: "#f2f4f7"

        RowLayout {
            anchors.fill: parent
            anchors.margins: 4
            spacing: 4

            ToolButton { text: "笔"; checkable: true; checked: vm.ink.graphicType === 1; onClicked: vm.ink.graphicType = 1 }
            ToolButton { text: "直线"; checkable: true; checked: vm.ink.graphicType === 2; onClicked: vm.ink.graphicType = 2 }
            ToolButton { text: "矩形"; checkable: true; checked: vm.ink.graphicType === 6; onClicked: vm.ink.graphicType = 6 }
            ToolButton { text: "选择"; checkable: true; checked: vm.ink.graphicType === 0; onClicked: vm.ink.graphicType = 0 }
            ToolButton { text: "撤销"; enabled: vm.ink.currentItem && vm.ink.currentItem.canUndo; onClicked: vm.ink.undo() }
            ToolButton { text: "重做"; enabled: vm.ink.currentItem && vm.ink.currentItem.canRedo; onClicked: vm.ink.redo() }
            ToolButton { text: "清空"; onClicked: vm.ink.clear() }
            ToolButton { text: "回放"; onClicked: vm.ink.inkPlayer.playing ? vm.ink.inkPlayer.stop() : vm.ink.inkPlayer.play() }
            Item { Layout.fillWidth: true }
            ToolButton { text: "‹"; enabled: vm.pageNumber > 1; onClicked: vm.previousPage() }
            Label {
                objectName: "pageLabel"
                text: vm.pageNumber + " / " + vm.pageCount + (vm.currentCanvas && vm.currentCanvas.edit ? " *" : "")
            }
            ToolButton { text: "›"; enabled: vm.pageNumber < vm.pageCount; onClicked: vm.nextPage() }
            ToolButton { text: "新页"; enabled: vm.pageCount < vm.maxPageCount; onClicked: vm.addPage() }
            ToolButton { text: "删页"; enabled: vm.pageCount > 1; onClicked: vm.deletePage() }
            ToolButton {
                objectName: "saveButton"
                text: vm.canvasEditCount > 0 ? "保存 (" + vm.canvasEditCount + ")" : "保存"
                enabled: vm.currentCanvas && vm.currentCanvas.edit
                onClicked: vm.savePage()
            }
            ToolButton { text: "重新加载"; onClicked: vm.reloadPage() }
        }
    }

    // Covers the sheet while a page loads.
    Rectangle {
        objectName: "busy"
        anchors.fill: sheet
        visible: vm.loading
        color: "#80ffffff"
        BusyIndicator { id: spinner; anchors.centerIn: parent; running: vm.loading }
        Label { anchors.top: spinner.bottom; anchors.horizontalCenter: parent.horizontalCenter; text: "加载中" }
        MouseArea { anchors.fill: parent }
    }
}
