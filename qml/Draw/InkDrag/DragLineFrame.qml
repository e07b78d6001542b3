import QtQuick 2.15
import QtQuick.Shapes 1.15

// The frame of a selected line or arrow: its outline, a dot at each end that moves that end,
// and a rotation handle on a stem from the middle. Drags go to the ink manager in ink units.
Item {
    id: root
    property var ink: null
    property var frame: ink ? ink.dragLine : null
    property int inkLayer: ink ? ink.selectedItemIndex : -1
    property real inkScale: 1
    visible: frame !== null && frame.displayed && inkLayer >= 0

    Shape {
        x: root.frame ? root.frame.x * root.inkScale : 0
        y: root.frame ? root.frame.y * root.inkScale : 0
        ShapePath {
            strokeColor: "#3abcf7"; strokeWidth: 1; fillColor: "transparent"
            PathPolyline {
                path: {
                    var pts = root.frame ? root.frame.shapePoints : []
                    var out = []
                    for (var i = 0; i < pts.length; ++i)
                        out.push(Qt.point(pts[i].x * root.inkScale, pts[i].y * root.inkScale))
                    if (out.length > 0)
                        out.push(out[0])
                    return out
                }
            }
        }
        MouseArea {
            width: root.frame ? root.frame.width * root.inkScale : 0
            height: root.frame ? root.frame.height * root.inkScale : 0
            property point last
            property int count: 0
            onPressed: { last = mapToItem(root, mouse.x, mouse.y); count = 0; root.ink.selectMove(root.inkLayer, 0, 0, 0) }
            onPositionChanged: {
                var p = mapToItem(root, mouse.x, mouse.y)
                count += 1
                root.ink.selectMove(root.inkLayer, (p.x - last.x) / root.inkScale, (p.y - last.y) / root.inkScale, count)
                last = p
            }
            onReleased: root.ink.selectMove(root.inkLayer, 0, 0, 0)
        }
    }
    Repeater {
        model: 2
        delegate: Rectangle {
            width: 12; height: 12; radius: 6
            color: "white"; border.color: "#3abcf7"
            x: (root.frame ? (index === 0 ? root.frame.x1 : root.frame.x2) * root.inkScale : 0) - 6
            y: (root.frame ? (index === 0 ? root.frame.y1 : root.frame.y2) * root.inkScale : 0) - 6
            MouseArea {
                anchors.fill: parent
                property point last
                property int count: 0
                function send(dx, dy, c) {
                    if (index === 0) root.ink.selectPoint1(root.inkLayer, dx, dy, c)
                    else root.ink.selectPoint2(root.inkLayer, dx, dy, c)
                }
                onPressed: { last = mapToItem(root, mouse.x, mouse.y); count = 0; send(0, 0, 0) }
                onPositionChanged: {
                    var p = mapToItem(root, mouse.x, mouse.y)
                    count += 1
                    send((p.x - last.x) / root.inkScale, (p.y - last.y) / root.inkScale, count)
                    last = p
                }
                onReleased: send(0, 0, 0)
            }
        }
    }
    Rectangle {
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
