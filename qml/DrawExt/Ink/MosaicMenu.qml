import QtQuick 2.15
import QtQuick.Controls 2.15

// The mosaic tool's pop-up: free-hand or rectangle, and the cell size of a MenuMosaic.
Column {
    id: root
    property var menu: null
    spacing: 8
    padding: 8

    Switch {
        text: qsTr("矩形")
        checked: root.menu ? root.menu.isRect : false
        onToggled: root.menu.isRect = checked
    }
    Slider {
        from: 10
        to: 60
        stepSize: 2
        value: root.menu ? root.menu.mosaicSize : 30
        onMoved: root.menu.mosaicSize = value
    }
}
