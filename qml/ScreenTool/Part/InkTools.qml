import QtQuick 2.15
import "../../DrawExt/Ink"

// The pen, shape and eraser buttons of an ink manager with their pop-ups, and undo and redo.
Row {
    id: root
    property var ink: null
    // "none", "pen", "shape" or "eraser".
    property string tool: "none"
    spacing: 2

    function choose(name) {
        tool = (tool === name) ? "none" : name
        if (!ink)
            return
        ink.menuEraser.isEraser = (tool === "eraser")
        if (tool === "pen")
            ink.graphicType = 1
        else if (tool === "shape")
            ink.graphicType = ink.menuShape.selectedShape > 0 ? ink.menuShape.selectedShape : 6
        else
            ink.graphicType = 0
    }

    ToolBarButton { objectName: "penButton"; text: "画笔"; checked: root.tool === "pen"; onClicked: root.choose("pen") }
    ToolBarButton { objectName: "shapeButton"; text: "图形"; checked: root.tool === "shape"; onClicked: root.choose("shape") }
    ToolBarButton { objectName: "eraserButton"; text: "橡皮"; checked: root.tool === "eraser"; onClicked: root.choose("eraser") }
    ToolBarButton { text: "撤销"; onClicked: if (root.ink) root.ink.undo() }
    ToolBarButton { text: "重做"; onClicked: if (root.ink) root.ink.redo() }

    Rectangle {
        parent: root.parent
        visible: root.visible && (root.tool === "pen" || root.tool === "shape" || root.tool === "eraser")
        x: root.x
        y: root.y + root.height + 4
        width: menuLoader.item ? menuLoader.item.implicitWidth : 0
        height: menuLoader.item ? menuLoader.item.implicitHeight : 0
        color: "white"
        radius: 4
        Loader {
            id: menuLoader
            sourceComponent: root.tool === "pen" ? penMenu : root.tool === "shape" ? shapeMenu
                             : root.tool === "eraser" ? eraserMenu : null
        }
    }
    Connections {
        target: root.ink ? root.ink.menuShape : null
        function onSelectedShapeChanged() {
            if (root.tool === "shape")
                root.ink.graphicType = root.ink.menuShape.selectedShape
        }
    }
    Component { id: penMenu; PenMenu { menu: root.ink ? root.ink.menuPen : null } }
    Component { id: shapeMenu; ShapeMenu { menu: root.ink ? root.ink.menuShape : null; bar: root.ink ? root.ink.dragGraphicBar : null } }
    Component { id: eraserMenu; EraserMenu { menu: root.ink ? root.ink.menuEraser : null } }
}
