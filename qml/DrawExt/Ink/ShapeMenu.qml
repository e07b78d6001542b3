import QtQuick 2.15
import QtQuick.Controls 2.15

// The shape tool's pop-up: the offered shapes of a MenuShape, border width, border and fill
// colour. The palettes are the colour bar's (a DragGraphicBar), so that the user colours are
// shared with it.
Column {
    id: root
    property var menu: null
    property var bar: null
    spacing: 8
    padding: 8

    // Names by graphicType.
    readonly property var names: ({ 2: qsTr("直线"), 3: qsTr("箭头"), 6: qsTr("矩形"), 7: qsTr("正方形"),
                                    8: qsTr("椭圆"), 9: qsTr("圆") })

    Flow {
        spacing: 4
        width: 200
        Repeater {
            model: root.menu ? root.menu.shapes : []
            delegate: Button {
                text: root.names[modelData] || String(modelData)
                checkable: true
                checked: root.menu.selectedShape === modelData
                onClicked: root.menu.selectedShape = modelData
            }
        }
    }
    Slider {
        from: 1
        to: 40
        stepSize: 1
        value: root.menu ? root.menu.borderWidth : 6
        onMoved: root.menu.borderWidth = value
    }
    ColorPalette {
        objectName: "border"
        colors: root.bar ? root.bar.borderColors : []
        fixedCount: root.bar ? root.bar.borderColorFixedCount : 10
        current: root.menu ? root.menu.borderColor : ""
        onPicked: root.menu.borderColor = color
        onEdited: root.bar.editBorderColor(color, index)
    }
    ColorPalette {
        objectName: "fill"
        colors: root.bar ? root.bar.fillColors : []
        fixedCount: root.bar ? root.bar.fillColorFixedCount : 10
        current: root.menu ? root.menu.fillColor : ""
        onPicked: root.menu.fillColor = color
        onEdited: root.bar.editFillColor(color, index)
    }
}
