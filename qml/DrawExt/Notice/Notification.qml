import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Button"

// A column of toast notices centred at the top of its parent. notify() appends one; each closes
// itself after its time-out or on its close button, folding its height away first.
Item {
    id: strip
    property color backgroundColor: "#a0c4d6ff"
    anchors.top: parent ? parent.top : undefined
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    height: column.height + 10
    z: 1000

    function notify(title, message, type, timeout) {
        entries.append({ "title": title === undefined ? "" : String(title),
                         "message": message === undefined ? "" : String(message),
                         "type": type === undefined ? 0 : type,
                         "timeout": timeout === undefined ? 3000 : timeout })
    }

    ListModel { id: entries }

    Column {
        id: column
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: strip.width - 20
        spacing: 10

        Repeater {
            model: entries
            delegate: Rectangle {
                id: entry
                objectName: "noticeEntry"
                width: column.width
                height: body.height + 20
                radius: 5
                clip: true
                color: strip.backgroundColor
                property bool folding: false

                Timer {
                    id: life
                    interval: model.timeout
                    running: true
                    onTriggered: entry.fold()
                }

                function fold() {
                    if (folding)
                        return
                    folding = true
                    life.stop()
                    folder.start()
                }

                NumberAnimation {
                    id: folder
                    target: entry
                    property: "height"
                    to: 0
                    duration: 500
                    onFinished: entries.remove(index)
                }

                Row {
                    id: body
                    x: 10
                    y: 10
                    width: parent.width - 40
                    spacing: 8

                    NoticeIcon {
                        id: mark
                        type: model.type
                        width: visible ? 18 : 0
                        height: 18
                    }
                    Column {
                        id: texts
                        width: body.width - mark.width - body.spacing
                        spacing: 4
                        Text {
                            width: parent.width
                            text: model.title
                            textFormat: Text.PlainText
                            color: "black"
                            font.pixelSize: 14
                            font.bold: true
                            wrapMode: Text.WrapAnywhere
                            visible: text.length > 0
                        }
                        Text {
                            width: parent.width
                            text: model.message
                            textFormat: Text.PlainText
                            color: "black"
                            font.pixelSize: 13
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WrapAnywhere
                        }
                    }
                }

                Text {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: 4
                    anchors.rightMargin: 8
                    text: "×"
                    font.pixelSize: 16
                    color: "black"
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onClicked: entry.fold()
                    }
                }
            }
        }
    }
}
