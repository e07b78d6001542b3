import QtQuick 2.15
import VoteResponseModule 1.0
import ColorTheme 1.0

// The vote as the student answers it.
ViewFrame {
    id: view
    objectName: "voteView"
    readonly property var m: VoteResponseModule
    readonly property bool single: !(m.minAnswerCount < m.maxAnswerCount || m.minAnswerCount > 1)
    heading: "投票>>第" + m.round + "轮"
    closable: !m.started

    function letter(i) { return String.fromCharCode(65 + i) }

    Text {
        text: view.single ? "单选" : "多选," + "选项数:" + view.m.minAnswerCount + "~" + view.m.maxAnswerCount
        color: ColorTheme.textMuted
        font.pixelSize: 14
    }
    Text {
        width: parent.width
        text: "主题: " + view.m.topic
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        color: ColorTheme.text
        font.pixelSize: 16
    }
    TimeLeft {
        readonly property bool over: !view.m.started || view.m.state === 3
        visible: view.m.limitSeconds > 0 || over
        seconds: view.m.timeOfRemain
        ended: over
        submitted: view.m.rank > 0
    }
    QuestionPicture {
        path: view.m.imagePath
        stockCount: view.m.imageStockCount
        receivedCount: view.m.imageReceivedCount
    }
    Repeater {
        model: view.m.options
        delegate: OptionBox {
            objectName: "voteOption" + modelData.index
            label: view.letter(modelData.index) + "   " + modelData.content
            checked: modelData.isSelected
            isRight: modelData.isRight
            onClicked: view.m.makeChoice(modelData.index, !modelData.isSelected)
        }
    }
    SubmitButton {
        objectName: "voteSubmit"
        rank: view.m.rank
        active: view.m.state === 1 && (view.m.limitSeconds <= 0 || view.m.timeOfRemain > 0)
        onClicked: view.m.makeSubmmit()
    }
    BusyLayer { parent: view; visible: view.m.state === 2 && view.m.rank === 0; text: "提交中" }
}
