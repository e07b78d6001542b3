import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Whiteboard_PageVModel 1.0
import "qrc:/Draw/InkDrag"
import "qrc:/DrawExt/Ink"

// The whiteboard: one page of ink at a time over an optional background picture, the page bar
// (previous, number, next, add, delete, save, reload, the pages as tiles), the ink tools with
// their pop-ups (pen, shape, eraser, mosaic), the colour bar of a selected graphic and the
// background picture with its fill mode.
Rectangle {
    id: root
    color: "white"

    Whiteboard_PageVModel { id: vm }

    // Pages with ink that is not saved yet; the console asks about them before it closes.
    readonly property int unsavedCount: vm.canvasEditCount
    function saveAll() { vm.saveAll() }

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
        // The colour bar under a selected graphic; its picks change the selected graphic.
        GraphicBar {
            objectName: "graphicBar"
            bar: vm.ink.dragGraphicBar
            onBorderWidthPicked: { vm.ink.selectBorderWidth(vm.ink.currentItemIndex, width); borderDone.restart() }
            onBorderColorPicked: {
                vm.ink.selectBorderColor(vm.ink.currentItemIndex, color)
                vm.ink.selectBorderCompleted(vm.ink.currentItemIndex)
            }
            onFillColorPicked: {
                vm.ink.selectFillColor(vm.ink.currentItemIndex, color)
                vm.ink.selectFillCompleted(vm.ink.currentItemIndex)
            }
            // A width dragged on the slider is one edit, recorded once the slider rests.
            Timer { id: borderDone; interval: 300; onTriggered: vm.ink.selectBorderCompleted(vm.ink.currentItemIndex) }
        }
    }

    // The tool in use: "pen", "shape", "eraser", "mosaic" or "select"; its pop-up opens above the
    // bar while the tool's button is pressed again.
    property string tool: "pen"
    function chooseTool(name) {
        const again = tool === name
        tool = name
        vm.ink.menuEraser.isEraser = name === "eraser"
        if (name === "pen")
            vm.ink.graphicType = 1
        else if (name === "shape")
            vm.ink.graphicType = vm.ink.menuShape.selectedShape > 0 ? vm.ink.menuShape.selectedShape : 6
        else if (name === "mosaic")
            vm.ink.graphicType = 10
        else if (name === "eraser")
            vm.ink.graphicType = 1
        else
            vm.ink.graphicType = 0
        if (name !== "select" && (again || !toolPopup.opened))
            toolPopup.openFor(name)
        else
            toolPopup.close()
    }
    Connections {
        target: vm.ink.menuShape
        function onSelectedShapeChanged() { if (root.tool === "shape") vm.ink.graphicType = vm.ink.menuShape.selectedShape }
    }

    Popup {
        id: toolPopup
        objectName: "toolPopup"
        property string kind: ""
        function openFor(name) { kind = name; open() }
        x: 4
        y: bar.y - height - 4
        padding: 4
        contentItem: Loader {
            sourceComponent: toolPopup.kind === "pen" ? penMenu : toolPopup.kind === "shape" ? shapeMenu
                             : toolPopup.kind === "eraser" ? eraserMenu : toolPopup.kind === "mosaic" ? mosaicMenu : null
        }
        Component { id: penMenu; PenMenu { objectName: "penMenu"; menu: vm.ink.menuPen } }
        Component { id: shapeMenu; ShapeMenu { objectName: "shapeMenu"; menu: vm.ink.menuShape; bar: vm.ink.dragGraphicBar } }
        Component { id: eraserMenu; EraserMenu { objectName: "eraserMenu"; menu: vm.ink.menuEraser } }
        Component { id: mosaicMenu; MosaicMenu { objectName: "mosaicMenu"; menu: vm.ink.menuMosaic } }
    }

    // The background picture: chosen from a file, its fill mode, or none.
    readonly property var fillModeNames: ["填充", "填充并保持比列", "填充并保持比列，可裁剪", "水平垂直复制", "垂直复制",
                                          "水平复制", "原始大小"]
    Popup {
        id: backgroundPopup
        objectName: "backgroundPopup"
        x: Math.max(0, bar.width / 2 - width / 2)
        y: bar.y - height - 4
        ColumnLayout {
            Button {
                objectName: "backgroundPick"
                Layout.fillWidth: true
                text: "选择图片"
                onClicked: { backgroundPopup.close(); pictureDialog.active = true }
            }
            Label { text: "显示方式" }
            ComboBox {
                objectName: "backgroundFillMode"
                Layout.preferredWidth: 220
                model: root.fillModeNames
                currentIndex: vm.imageFillMode
                onActivated: vm.tryImgFillMode(index)
            }
            Button {
                objectName: "backgroundClear"
                Layout.fillWidth: true
                text: "清除背景"
                enabled: vm.imagePath.length > 0
                onClicked: vm.tryImgClear()
            }
        }
    }
    // The picture's file dialog, made when the user asks for it.
    Loader {
        id: pictureDialog
        active: false
        source: "qrc:///DrawExt/Adorn/ImageFileDialog.qml"
        Connections {
            target: pictureDialog.item
            function onChosen(path) { vm.tryImgOpen(path); pictureDialog.active = false }
            function onDismissed() { pictureDialog.active = false }
        }
    }

    // The pages as tiles, the current one marked and the unsaved ones starred; a click opens it.
    Popup {
        id: pagesPopup
        objectName: "pagesPopup"
        x: Math.max(0, bar.width - width - 4)
        y: bar.y - height - 4
        width: Math.min(root.width - 8, 6 * 108 + 16)
        height: Math.min(root.height * 0.6, pagesGrid.contentHeight + 16)
        GridView {
            id: pagesGrid
            objectName: "pagesGrid"
            anchors.fill: parent
            clip: true
            cellWidth: 108
            cellHeight: 78
            model: vm.canvasList
            delegate: Rectangle {
                objectName: "pageTile" + (index + 1)
                width: 100
                height: 70
                radius: 4
                color: "white"
                border.width: vm.pageNumber === index + 1 ? 2 : 1
                border.color: vm.pageNumber === index + 1 ? "#2080f0" : "#c8ced8"
                Column {
                    anchors.centerIn: parent
                    Label { anchors.horizontalCenter: parent.horizontalCenter; font.pixelSize: 18
                            text: (index + 1) + (modelData.edit ? " *" : "") }
                    Label { anchors.horizontalCenter: parent.horizontalCenter; font.pixelSize: 10; color: "#8a94a6"
                            text: modelData.number.length > 0 ? modelData.number.substring(0, 8) : "未保存" }
                }
                MouseArea { anchors.fill: parent; onClicked: { vm.skipPage(index + 1); pagesPopup.close() } }
            }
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

            ToolButton { objectName: "penTool"; text: "画笔"; checkable: true; checked: root.tool === "pen"
                         onClicked: root.chooseTool("pen") }
            ToolButton { objectName: "shapeTool"; text: "图形"; checkable: true; checked: root.tool === "shape"
                         onClicked: root.chooseTool("shape") }
            ToolButton { objectName: "eraserTool"; text: "橡皮"; checkable: true; checked: root.tool === "eraser"
                         onClicked: root.chooseTool("eraser") }
            ToolButton { objectName: "mosaicTool"; text: "马赛克"; checkable: true; checked: root.tool === "mosaic"
                         onClicked: root.chooseTool("mosaic") }
            ToolButton { objectName: "selectTool"; text: "选择"; checkable: true; checked: root.tool === "select"
                         onClicked: root.chooseTool("select") }
            ToolButton { text: "撤销"; enabled: vm.ink.currentItem && vm.ink.currentItem.canUndo; onClicked: vm.ink.undo() }
            ToolButton { text: "重做"; enabled: vm.ink.currentItem && vm.ink.currentItem.canRedo; onClicked: vm.ink.redo() }
            ToolButton { text: "清空"; onClicked: vm.ink.clear() }
            ToolButton { text: "回放"; onClicked: vm.ink.inkPlayer.playing ? vm.ink.inkPlayer.stop() : vm.ink.inkPlayer.play() }
            ToolButton { objectName: "backgroundButton"; text: "背景"; onClicked: backgroundPopup.open() }
            Item { Layout.fillWidth: true }
            ToolButton { text: "‹"; enabled: vm.pageNumber > 1; onClicked: vm.previousPage() }
            Label {
                objectName: "pageLabel"
                text: vm.pageNumber + " / " + vm.pageCount + (vm.currentCanvas && vm.currentCanvas.edit ? " *" : "")
            }
            ToolButton { text: "›"; enabled: vm.pageNumber < vm.pageCount; onClicked: vm.nextPage() }
            ToolButton { objectName: "pagesButton"; text: "页面"; onClicked: pagesPopup.open() }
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
