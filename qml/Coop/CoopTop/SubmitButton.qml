import QtQuick 2.15
import ColorTheme 1.0

// The submit button of a vote or true/false: its text follows the rank the central replied.
Rectangle {
    id: button
    property int rank: 0
    property bool active: false
    signal clicked()

    width: 140
    height: 38
    radius: 4
    color: active ? ColorTheme.primary : "#b8c2d0"
    Text {
        objectName: "submitText"
        anchors.centerIn: parent
        text: button.rank > 0 ? "提交成功" : (button.rank < 0 ? "提交失败" : "提交")
        color: "white"
        font.pixelSize: 16
    }
    MouseArea { anchors.fill: parent; enabled: button.active; onClicked: button.clicked() }
}
