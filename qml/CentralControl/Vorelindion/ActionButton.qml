import QtQuick 2.15
import ColorTheme 1.0

// A text button of the activity views; greyed and inert while not enabled.
Rectangle {
    id: button
    property string text: ""
    property bool highlighted: false
    signal clicked()

    width: Math.max(76, label.implicitWidth + 28)
    height: 32
    radius: 4
    opacity: enabled ? 1 : 0.4
    color: highlighted ? ColorTheme.primary : (area.pressed ? "#dbe8fb" : "#eef3fb")
    border.color: ColorTheme.primary

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.highlighted ? "white" : ColorTheme.primary
        font.pixelSize: 14
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
