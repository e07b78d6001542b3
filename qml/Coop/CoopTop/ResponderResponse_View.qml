import QtQuick 2.15
import ResponderResponseModule 1.0
import ColorTheme 1.0

// The responder: the first to press the live button answers.
ViewFrame {
    id: view
    objectName: "responderView"
    readonly property var m: ResponderResponseModule
    heading: "抢答>>第" + m.round + "轮"
    closable: !m.started

    Text {
        width: parent.width
        text: "主题: " + view.m.content
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        color: ColorTheme.text
        font.pixelSize: 16
    }
    // The teacher ended the round: its buttons stay to show what was pressed, but none is live.
    TimeLeft {
        visible: !view.m.started
        ended: true
        submitted: view.m.checked
    }
    QuestionPicture {
        path: view.m.imagePath
        stockCount: view.m.imageStockCount
        receivedCount: view.m.imageReceivedCount
    }
    Row {
        spacing: 12
        Repeater {
            model: view.m.checkCount
            delegate: Rectangle {
                objectName: "responderAnswer" + index
                readonly property bool live: view.m.started && !view.m.checked
                width: 110
                height: 44
                radius: 22
                color: live ? "#f08a24" : "#b8c2d0"
                Text { anchors.centerIn: parent; text: "抢答"; color: "white"; font.pixelSize: 18; font.bold: true }
                MouseArea {
                    anchors.fill: parent
                    enabled: parent.live
                    // Only the live button answers; the others are decoys.
                    onClicked: if (index === view.m.checkIndex) view.m.responder()
                }
            }
        }
    }
    Text {
        visible: view.m.rank > 0
        text: "第" + view.m.rank + "个抢答"
        color: ColorTheme.primary
        font.pixelSize: 18
        font.bold: true
    }
    Text {
        visible: view.m.grade >= 0
        text: view.m.grade === 1 ? "ok" : "error"
        color: view.m.grade === 1 ? "green" : "#ef5457"
        font.pixelSize: 18
    }
}
