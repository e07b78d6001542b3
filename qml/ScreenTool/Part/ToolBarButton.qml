import QtQuick 2.15

// A text button of the screen tools' bars.
Rectangle {
    id: root
    property string text: ""
    property bool checked: false
    signal clicked()
    width: Math.max(44, label.implicitWidth + 16)
    height: 32
    radius: 4
    color: checked ? "#2080f0" : (area.containsMouse ? "#e6eefc" : "white")
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        font.pixelSize: 13
        color: root.checked ? "white" : "#333333"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
