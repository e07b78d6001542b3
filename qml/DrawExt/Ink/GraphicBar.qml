import QtQuick 2.15
import QtQuick.Controls 2.15

// The colour bar under a selected graphic, placed and filled from a DragGraphicBar. The page
// hands the picks on to the ink manager, which changes the graphic (and so the bar's values).
Rectangle {
    id: root
    property var bar: null
    signal borderWidthPicked(int width)
    signal borderColorPicked(string color)
    signal fillColorPicked(string color)

    x: bar ? bar.x : 0
    y: bar ? bar.y : 0
    visible: bar ? bar.displayed : false
    width: content.width + 16
    height: content.height + 16
    radius: 4
    color: "white"
    border.color: "#d0d0d0"

    // Slider and palettes are of one width; the bar's width with and without the fill palette
    // places it under the graphic.
    readonly property real sectionWidth: 7 * 26
    Component.onCompleted: if (bar) bar.init(16 + 3 * sectionWidth + 2 * content.spacing,
                                              16 + 2 * sectionWidth + content.spacing)

    Row {
        id: content
        x: 8
        y: 8
        spacing: 8

        Slider {
            visible: root.bar ? root.bar.canBorderSize : false
            from: 1
            to: 40
            stepSize: 1
            width: root.sectionWidth
            value: root.bar ? root.bar.borderWidth : 6
            onMoved: root.borderWidthPicked(value)
        }
        ColorPalette {
            objectName: "border"
            colors: root.bar ? root.bar.borderColors : []
            fixedCount: root.bar ? root.bar.borderColorFixedCount : 10
            current: root.bar ? root.bar.borderColor : ""
            onPicked: root.borderColorPicked(color)
            onEdited: root.bar.editBorderColor(color, index)
        }
        ColorPalette {
            visible: root.bar ? root.bar.canFill : false
            colors: root.bar ? root.bar.fillColors : []
            fixedCount: root.bar ? root.bar.fillColorFixedCount : 10
            current: root.bar ? root.bar.fillColor : ""
            onPicked: root.fillColorPicked(color)
            onEdited: root.bar.editFillColor(color, index)
        }
    }
}
