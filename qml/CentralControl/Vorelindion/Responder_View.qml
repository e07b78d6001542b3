import QtQuick 2.15
import ResponderModule 1.0
import ColorTheme 1.0

// The teacher's responder: the question, the start of the race and the first three responders
// with their grades.
ActivityCard {
    id: view
    objectName: "centralResponderView"
    readonly property var m: ResponderModule
    heading: "抢答>>第" + m.round + "轮" + (m.activateTime > 0 ? "  抢答中" : "  准备中")
    // The field's text is the question the race starts with, Enter pressed or not: a click on a
    // button does not finish the field's editing.
    function handOver() {
        if (contentInput.text !== m.content)
            m.configContent(contentInput.text)
    }

    Rectangle {
        visible: view.m.activateTime === 0
        width: parent.width; height: 34; radius: 4; border.color: "#d0d7e2"
        TextInput {
            id: contentInput
            objectName: "responderContentInput"
            anchors.fill: parent; anchors.margins: 8
            clip: true
            text: view.m.content
            font.pixelSize: 14
            onEditingFinished: view.m.configContent(text)
        }
        Text {
            anchors.fill: parent; anchors.margins: 8
            visible: view.m.content.length === 0
            text: "题目(可不填)"
            font.pixelSize: 14
            color: ColorTheme.textMuted
        }
    }
    Text {
        visible: view.m.activateTime > 0
        width: parent.width
        text: "题目: " + view.m.content
        wrapMode: Text.WrapAnywhere
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: ColorTheme.text
    }
    Text {
        visible: view.m.activateTime > 0 && list.count === 0
        text: "等待学生抢答…"
        font.pixelSize: 14
        color: ColorTheme.textMuted
        Repeater { id: list; model: view.m.responderResponse; delegate: Item {} }
    }
    RankList {
        model: view.m.responderResponse
        gradable: true
        onGraded: view.m.grade(row, column, right)
    }
    ActionRow {
        ActionButton { objectName: "responderActivate"; text: "开始抢答"; visible: view.m.activateTime === 0
                       onClicked: { view.handOver(); view.m.activate(false) } }
        ActionButton { objectName: "responderNext"; text: "下一轮"; visible: view.m.activateTime > 0
                       onClicked: view.m.nextRound() }
        ActionButton { objectName: "responderStop"; text: "退出"; onClicked: view.m.stop() }
    }
}
