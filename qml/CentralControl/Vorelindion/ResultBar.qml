import QtQuick 2.15
import ColorTheme 1.0

// One answer count as a bar against the class size, with a right mark.
Item {
    id: bar
    property string label: ""
    property int count: 0
    property int maximum: 10
    property bool isRight: false
    signal toggled()

    width: parent ? parent.width : 331
    height: 30

    Text {
        id: name
        width: Math.min(170, bar.width * 0.42)
        anchors.verticalCenter: parent.verticalCenter
        text: bar.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: ColorTheme.text
        font.pixelSize: 14
    }
    Rectangle {
        id: track
        x: name.width + 8
        width: bar.width - name.width - 64
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        radius: 3
        color: "#eef1f6"
        Rectangle {
            width: bar.maximum > 0 ? track.width * Math.min(1, bar.count / bar.maximum) : 0
            height: parent.height
            radius: 3
            color: bar.isRight ? "#18a058" : ColorTheme.primary
        }
    }
    Text {
        x: track.x + track.width + 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.count + (bar.isRight ? "  ✓" : "")
        color: bar.isRight ? "#18a058" : ColorTheme.text
        font.pixelSize: 14
        font.bold: bar.isRight
    }
    MouseArea { anchors.fill: parent; onClicked: bar.toggled() }
}
