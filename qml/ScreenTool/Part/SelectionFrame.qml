import QtQuick 2.15

// A selection dragged out with the mouse over a picture: a dimmed surround, a frame and its size.
// x, y, width and height are the selection in the picture's pixels; `chosen` once one was made.
Item {
    id: root
    property bool active: true
    property bool chosen: false
    property alias box: box
    signal finished()

    function reset() {
        chosen = false
        box.x = 0; box.y = 0; box.width = 0; box.height = 0
    }

    Item {
        id: box
        objectName: "selection"
    }
    // The dimmed area outside the selection.
    Rectangle { x: 0; y: 0; width: parent.width; height: box.y; color: "#66000000"; visible: root.chosen }
    Rectangle { x: 0; y: box.y + box.height; width: parent.width; height: parent.height - y; color: "#66000000"; visible: root.chosen }
    Rectangle { x: 0; y: box.y; width: box.x; height: box.height; color: "#66000000"; visible: root.chosen }
    Rectangle { x: box.x + box.width; y: box.y; width: parent.width - x; height: box.height; color: "#66000000"; visible: root.chosen }
    Rectangle {
        x: box.x - 1; y: box.y - 1; width: box.width + 2; height: box.height + 2
        color: "transparent"; border.color: "#2080f0"; border.width: 1
        visible: box.width > 0 && box.height > 0
    }
    Rectangle {
        visible: box.width > 0 && box.height > 0
        x: box.x; y: Math.max(0, box.y - 24)
        width: sizeText.implicitWidth + 10; height: 20; radius: 3; color: "#cc000000"
        Text { id: sizeText; anchors.centerIn: parent; color: "white"; font.pixelSize: 12
               text: Math.round(box.width) + " × " + Math.round(box.height) }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.active && !root.chosen
        property point from
        onPressed: { from = Qt.point(mouse.x, mouse.y); box.x = mouse.x; box.y = mouse.y; box.width = 0; box.height = 0 }
        onPositionChanged: {
            box.x = Math.min(from.x, mouse.x); box.y = Math.min(from.y, mouse.y)
            box.width = Math.abs(mouse.x - from.x); box.height = Math.abs(mouse.y - from.y)
        }
        onReleased: { root.chosen = true; root.finished() }
    }
}
