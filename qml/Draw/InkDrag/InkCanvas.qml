import QtQuick 2.15
import InkManager 1.0
import InkPaintedItem 1.0

// A drawing surface with its selection frames: the ink of one manager painted at inkScale
// item pixels per ink unit.
Item {
    id: root
    property InkManager ink: null
    property real inkScale: 1
    property alias surface: surface

    InkPaintedItem {
        id: surface
        objectName: "surface"
        anchors.fill: parent
        scale: root.inkScale
        Component.onCompleted: init(root.ink)
    }
    DragRectangleFrame { anchors.fill: parent; ink: root.ink; inkScale: root.inkScale }
    DragLineFrame { anchors.fill: parent; ink: root.ink; inkScale: root.inkScale }
}
