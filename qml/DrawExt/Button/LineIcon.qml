import QtQuick 2.15
import QtQuick.Shapes 1.15

// Small line icons drawn on a 16 x 16 grid, scaled to the item's size.
Item {
    id: root
    property string name: ""
    property color color: "#33415c"
    property real lineWidth: 1.6
    implicitWidth: 16
    implicitHeight: 16

    readonly property var paths: ({
        "min": "M3 8 L13 8",
        "max": "M3 3 L13 3 L13 13 L3 13 Z",
        "restore": "M5 3 L13 3 L13 11 M3 5 L11 5 L11 13 L3 13 Z",
        "close": "M3.5 3.5 L12.5 12.5 M12.5 3.5 L3.5 12.5",
        "plus": "M8 3 L8 13 M3 8 L13 8",
        "minus": "M3 8 L13 8",
        "reset": "M3 6 L3 3 L6 3 M13 10 L13 13 L10 13 M3 3 L7 7 M13 13 L9 9",
        "rotateLeft": "M4 4 L4 8 L8 8 M4.6 7.6 A5 5 0 1 1 5 12",
        "rotateRight": "M12 4 L12 8 L8 8 M11.4 7.6 A5 5 0 1 0 11 12",
        "folder": "M2 4 L6 4 L8 6 L14 6 L14 13 L2 13 Z",
        "launch": "M4 3 L13 8 L4 13 Z",
        "swap": "M2 5 L13 5 M10 2 L13 5 L10 8 M14 11 L3 11 M6 8 L3 11 L6 14",
        "home": "M2 8 L8 2 L14 8 M4 7 L4 14 L12 14 L12 7",
        "check": "M3 8 L7 12 L13 4",
        "bang": "M8 3 L8 9.5 M8 11.5 L8 13",
        "cross": "M4.5 4.5 L11.5 11.5 M11.5 4.5 L4.5 11.5"
    })

    Shape {
        anchors.centerIn: parent
        width: 16
        height: 16
        scale: Math.min(root.width, root.height) / 16
        antialiasing: true
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: root.paths[root.name] || "" }
        }
    }
}
