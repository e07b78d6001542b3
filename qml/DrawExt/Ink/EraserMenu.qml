import QtQuick 2.15
import QtQuick.Controls 2.15

// The eraser tool's pop-up: the width of a MenuEraser.
Column {
    id: root
    property var menu: null
    spacing: 8
    padding: 8

    Slider {
        from: 10
        to: 100
        stepSize: 2
        value: root.menu ? root.menu.eraserSize : 30
        onMoved: root.menu.eraserSize = value
    }
}
