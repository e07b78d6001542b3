import QtQuick 2.15
import ColorTheme 1.0

// One answer choice: a square box, checked or not, marked in the primary colour when it is the
// right answer.
Item {
    id: box
    property string label: ""
    property bool checked: false
    property bool isRight: false
    signal clicked()

    width: parent ? parent.width : 300
    height: 34

    Rectangle {
        id: square
        width: 20
        height: 20
        anchors.verticalCenter: parent.verticalCenter
        radius: 3
        border.width: 2
        border.color: box.isRight ? ColorTheme.primary : (box.checked ? ColorTheme.primary : "#9aa5b5")
        color: box.checked ? ColorTheme.primary : "transparent"
        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "✓"
            color: "white"
            font.pixelSize: 14
        }
    }
    Text {
        anchors.left: square.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: box.label
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.bold: box.isRight
        color: box.isRight ? ColorTheme.primary : ColorTheme.text
    }
    MouseArea { anchors.fill: parent; onClicked: box.clicked() }
}
