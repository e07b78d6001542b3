import QtQuick 2.15
import QtQuick.Controls 2.15

// The pen tool's pop-up: width and colour of a MenuPen.
Column {
    id: root
    property var menu: null
    spacing: 8
    padding: 8

    Slider {
        objectName: "size"
        from: 1
        to: 40
        stepSize: 1
        value: root.menu ? root.menu.penSize : 6
        onMoved: root.menu.penSize = value
    }
    ColorPalette {
        objectName: "palette"
        colors: root.menu ? root.menu.penColors : []
        fixedCount: root.menu ? root.menu.penColorFixedCount : 10
        current: root.menu ? root.menu.penColor : ""
        onPicked: root.menu.penColor = color
        onEdited: root.menu.editPenColor(color, index)
    }
}
