import QtQuick 2.15

// A translucent layer with a message, shown while an answer waits for the central's reply.
Rectangle {
    property string text: ""
    anchors.fill: parent
    radius: parent.radius
    color: "#99ffffff"
    Rectangle {
        anchors.centerIn: parent
        width: 140
        height: 44
        radius: 6
        color: "#cc24324a"
        Text { anchors.centerIn: parent; text: parent.parent.text; color: "white"; font.pixelSize: 16 }
    }
    MouseArea { anchors.fill: parent }
}
