import QtQuick 2.15
import QtQuick.Shapes 1.15
import ColorTheme 1.0

// Small line icons drawn on a 16 x 16 grid, scaled to the item's size.
Item {
    id: root
    property string name: ""
    property color color: ColorTheme.text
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
        "cross": "M4.5 4.5 L11.5 11.5 M11.5 4.5 L4.5 11.5",
        "pen": "M3 13 L4 10 L11 3 L13 5 L6 12 Z M9.5 4.5 L11.5 6.5",
        "video": "M2 4 L11 4 L11 12 L2 12 Z M11 7 L14 5 L14 11 L11 9",
        "camera": "M2 5 L5 5 L6 3 L10 3 L11 5 L14 5 L14 13 L2 13 Z M5.5 9 A2.5 2.5 0 1 1 10.5 9 A2.5 2.5 0 1 1 5.5 9",
        "grid": "M2 2 L6 2 L6 6 L2 6 Z M10 2 L14 2 L14 6 L10 6 Z M2 10 L6 10 L6 14 L2 14 Z M10 10 L14 10 L14 14 L10 14 Z",
        "inbox": "M2 9 L5 9 L6 11 L10 11 L11 9 L14 9 M2 9 L4 3 L12 3 L14 9 L14 13 L2 13 Z",
        "list": "M5 4 L14 4 M5 8 L14 8 M5 12 L14 12 M2 4 L2.6 4 M2 8 L2.6 8 M2 12 L2.6 12",
        "people": "M3.5 5 A2.5 2.5 0 1 1 8.5 5 A2.5 2.5 0 1 1 3.5 5 M1.5 14 C1.5 10.5 3.5 9 6 9 C8.5 9 10.5 10.5 10.5 14 M10.5 2.8 A2.2 2.2 0 0 1 10.5 7.2 M12.5 9.5 C13.8 10.3 14.5 11.8 14.5 14",
        "download": "M8 2 L8 10 M4.5 6.5 L8 10 L11.5 6.5 M2 11 L2 14 L14 14 L14 11",
        "person": "M5.5 5 A2.5 2.5 0 1 1 10.5 5 A2.5 2.5 0 1 1 5.5 5 M3 14 C3 10.5 5 9 8 9 C11 9 13 10.5 13 14",
        "tools": "M3 13 L9 7 M10.5 2.5 A3 3 0 1 0 13.5 5.5 L11.5 5.5 L10.5 4.5 Z"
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
