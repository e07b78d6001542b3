import QtQuick 2.15
import QtQuick.Controls 2.15
import ButtonExTheme 1.0

// A flat button showing a line icon, with an optional tool tip.
Rectangle {
    id: root
    property string icon: ""
    property string tip: ""
    property color iconColor: ButtonExTheme.icon
    property color hoverColor: "#1a2080f0"
    property int iconSize: 16
    signal clicked()

    width: 40
    height: 30
    color: area.containsMouse ? hoverColor : "transparent"

    LineIcon {
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        name: root.icon
        color: root.iconColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    ToolTip.visible: tip.length > 0 && area.containsMouse
    ToolTip.delay: 500
    ToolTip.text: tip
}
