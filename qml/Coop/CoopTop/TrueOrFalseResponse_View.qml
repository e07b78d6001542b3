import QtQuick 2.15
import TrueOrFalseResponseModule 1.0
import ColorTheme 1.0

// The true/false question as the student answers it.
ViewFrame {
    id: view
    objectName: "trueOrFalseView"
    readonly property var m: TrueOrFalseResponseModule
    heading: "判断>>第" + m.round + "轮"
    closable: !m.started

    Text {
        width: parent.width
        text: "主题: " + view.m.content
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
    Row {
        spacing: 40
        OptionBox { width: 120; label: "对"; checked: view.m.answerSelected === 1; isRight: view.m.answerRight === 1
                    onClicked: view.m.makeChoice(1) }
        OptionBox { width: 120; label: "错"; checked: view.m.answerSelected === 0; isRight: view.m.answerRight === 0
                    onClicked: view.m.makeChoice(0) }
    }
    SubmitButton {
        objectName: "trueOrFalseSubmit"
        rank: view.m.rank
        active: view.m.state === 1 && (view.m.limitSeconds <= 0 || view.m.timeOfRemain > 0)
        onClicked: view.m.makeSubmmit()
    }
    BusyLayer { parent: view; visible: view.m.state === 2 && view.m.rank === 0; text: "提交中" }
}
