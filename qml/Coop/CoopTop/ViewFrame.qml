import QtQuick 2.15
import SeatLoginPart 1.0
import ColorTheme 1.0

// The card every answering view is drawn on: enabled only while the login is confirmed, a heading
// and a close button that hides a finished round's result.
Rectangle {
    id: frame
    property string heading: ""
    property bool closable: false
    default property alias content: body.data
    signal closeRequested()

    width: 560
    height: body.childrenRect.height + 90
    radius: 8
    enabled: SeatLoginPart.loginConfirmed
    color: enabled ? "#ffffff" : "#e1e1e1"
    border.color: "#d0d7e2"

    Text {
        id: title
        objectName: "viewHeading"
        x: 20
        y: 16
        text: frame.heading
        color: ColorTheme.primary
        font.pixelSize: 18
        font.bold: true
    }
    Text {
        visible: frame.closable
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 12
        text: "×"
        font.pixelSize: 22
        color: ColorTheme.textMuted
        MouseArea { anchors.fill: parent; onClicked: frame.closeRequested() }
    }
    Column {
        id: body
        x: 20
        anchors.top: title.bottom
        anchors.topMargin: 14
        width: frame.width - 40
        spacing: 10
    }
}
