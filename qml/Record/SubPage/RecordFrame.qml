import QtQuick 2.15
import QtQuick.Controls 2.15
import MenuArgPart 1.0
import ColorTheme 1.0

// The frame of a record detail page: a heading, a "关闭" button and the page's content below.
Rectangle {
    id: frame
    property string heading: ""
    property bool hasPicture: false
    default property alias content: body.data
    color: "white"
    radius: 6

    Text {
        id: title
        x: 16; y: 12
        text: frame.heading
        font.pixelSize: 18
        font.bold: true
        color: ColorTheme.text
    }
    Button {
        objectName: "recordClose"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 8
        text: "关闭"
        onClicked: {
            MenuArgPart.logIdentity = 0
            if (frame.hasPicture)
                MenuArgPart.logImagePath = ""
        }
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: 48
        anchors.margins: 16
        contentHeight: body.height
        clip: true
        Column { id: body; width: parent.width; spacing: 8 }
    }
}
