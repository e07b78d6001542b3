import QtQuick 2.15

// The frame of a selected shape, stroke or mosaic: the box turned about its centre, four corner
// dots that resize it, and a rotation handle. Drags go to the ink manager in ink units.
Item {
    id: root
    property var ink: null
    property var frame: ink ? ink.dragRectangle : null
    property int inkLayer: ink ? ink.selectedItemIndex : -1
    property real inkScale: 1
    visible: frame !== null && frame.displayed && inkLayer >= 0

    Item {
        id: box
        x: root.frame ? root.frame.x * root.inkScale : 0
        y: root.frame ? root.frame.y * root.inkScale : 0
        width: root.frame ? root.frame.width * root.inkScale : 0
        height: root.frame ? root.frame.height * root.inkScale : 0
        rotation: root.frame ? root.frame.rotation : 0

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.color: "#3abcf7"
            border.width: 1
        }
        MouseArea {
            objectName: "moveArea"
            anchors.fill: parent
            property point last
            property int count: 0
            onPressed: { last = Qt.point(mouse.x, mouse.y); count = 0; root.ink.selectMove(root.inkLayer, 0, 0, 0) }
            onPositionChanged: {
                count += 1
                root.ink.selectMove(root.inkLayer, (mouse.x - last.x) / root.inkScale, (mouse.y - last.y) / root.inkScale, count)
            }
            onReleased: root.ink.selectMove(root.inkLayer, 0, 0, 0)
        }
        Repeater {
            model: [[true, true], [false, true], [true, false], [false, false]]
            delegate: Rectangle {
                visible: root.frame && root.frame.canResize
                width: 10; height: 10; radius: 5
                color: "white"; border.color: "#3abcf7"
                x: (modelData[0] ? 0 : box.width) - 5
                y: (modelData[1] ? 0 : box.height) - 5
                MouseArea {
                    anchors.fill: parent
                    property point last
                    property int count: 0
                    onPressed: { last = mapToItem(box, mouse.x, mouse.y); count = 0; root.ink.selectDiagResize(root.inkLayer, modelData[0], 0, modelData[1], 0, 0) }
                    onPositionChanged: {
                        var p = mapToItem(box, mouse.x, mouse.y)
                        count += 1
                        root.ink.selectDiagResize(root.inkLayer, modelData[0], (p.x - last.x) / root.inkScale, modelData[1], (p.y - last.y) / root.inkScale, count)
                        last = p
                    }
                    onReleased: root.ink.selectDiagResize(root.inkLayer, modelData[0], 0, modelData[1], 0, 0)
                }
            }
        }
    }
    Rectangle {
        visible: root.frame && root.frame.canRotation
        width: root.frame ? root.frame.rotationRadius * 2 : 0
        height: width; radius: width / 2
        x: root.frame ? root.frame.rotationX * root.inkScale - width / 2 : 0
        y: root.frame ? root.frame.rotationY * root.inkScale - height / 2 : 0
        color: "white"; border.color: "#3abcf7"
        MouseArea {
            anchors.fill: parent
            property int count: 0
            function inkPoint(mouse) { var p = mapToItem(root, mouse.x, mouse.y); return Qt.point(p.x / root.inkScale, p.y / root.inkScale) }
            onPressed: { var p = inkPoint(mouse); count = 0; root.ink.selectRotation(root.inkLayer, p.x, p.y, 0) }
            onPositionChanged: { var p = inkPoint(mouse); count += 1; root.ink.selectRotation(root.inkLayer, p.x, p.y, count) }
            onReleased: { var p = inkPoint(mouse); root.ink.selectRotation(root.inkLayer, p.x, p.y, 0) }
        }
    }
}
