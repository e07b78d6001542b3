import QtQuick 2.15
import ColorTheme 1.0

// The card an activity view is drawn on: a heading and a column of content.
Rectangle {
    id: card
    property string heading: ""
    default property alias content: body.data

    width: 720
    height: body.childrenRect.height + 80
    radius: 8
    color: "#ffffff"
    border.color: "#d0d7e2"

    Text {
        id: title
        objectName: "activityHeading"
        x: 20
        y: 16
        text: card.heading
        color: ColorTheme.primary
        font.pixelSize: 18
        font.bold: true
    }
    Column {
        id: body
        x: 20
        anchors.top: title.bottom
        anchors.topMargin: 14
        width: card.width - 40
        spacing: 10
    }
}
