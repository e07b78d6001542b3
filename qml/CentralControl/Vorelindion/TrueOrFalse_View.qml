import QtQuick 2.15
import TrueOrFalseModule 1.0
import ColorTheme 1.0

// The teacher's true/false question: the statement, the two counts against the class, the right
// answer and every seat's answer.
ActivityCard {
    id: view
    objectName: "centralTrueOrFalseView"
    readonly property var m: TrueOrFalseModule
    heading: "判断>>第" + m.round + "轮" + ["  配置中", "  作答中", "  收卷中", "  已结束"][m.state]
    // The round starts with the question and the time limit its fields hold, Enter pressed or
    // not: a click on a button does not finish a field's editing.
    function handOver() {
        if (contentInput.text !== m.content)
            m.changeContent(contentInput.text)
        limit.commit()
    }

    Rectangle {
        visible: view.m.state === 0
        width: parent.width; height: 34; radius: 4; border.color: "#d0d7e2"
        TextInput { id: contentInput; objectName: "trueOrFalseContentInput"; anchors.fill: parent; anchors.margins: 8; clip: true
                    text: view.m.content; font.pixelSize: 14
                    onEditingFinished: view.m.changeContent(text) }
    }
    ActionRow {
        visible: view.m.state === 0
        ActionButton { objectName: "trueOrFalseAutoCollect"; text: "自动收卷"; highlighted: view.m.timeOfAutoCollect
                       onClicked: view.m.changeAutoCollect(!view.m.timeOfAutoCollect) }
    }
    TimeLimit {
        id: limit
        visible: view.m.state === 0
        minutes: view.m.configMinutes
        seconds: view.m.configSeconds
        onMinutesEdited: view.m.changeMinutes(value)
        onSecondsEdited: view.m.changeSeconds(value)
    }
    Text {
        visible: view.m.state > 0
        width: parent.width
        text: "题目: " + view.m.content
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        font.pixelSize: 16
        color: ColorTheme.text
    }
    Text {
        visible: view.m.state > 0
        font.pixelSize: 14
        color: ColorTheme.textMuted
        text: view.m.state === 3 ? "用时 " + view.m.timeOfConsume + " 秒"
                                 : (view.m.timeOfRemain > 0 ? "剩余 " + view.m.timeOfRemain + " 秒" : "不限时")
    }
    ResultBar {
        visible: view.m.state > 0
        label: "正确 (对)"
        count: view.m.resultTrueCount
        maximum: view.m.resultMaxCount
        isRight: view.m.resultOfAnswer === 1
        onToggled: view.m.changeResultRight(view.m.resultOfAnswer === 1 ? -1 : 1)
    }
    ResultBar {
        visible: view.m.state > 0
        label: "错误 (错)"
        count: view.m.resultFalseCount
        maximum: view.m.resultMaxCount
        isRight: view.m.resultOfAnswer === 0
        onToggled: view.m.changeResultRight(view.m.resultOfAnswer === 0 ? -1 : 0)
    }
    SeatAnswers {
        visible: view.m.state > 0
        answered: function(seat) { return seat.trueOfFalseRank > 0 }
        describe: function(seat) {
            return "#" + seat.trueOfFalseRank + " " + (seat.trueOfFalseResult === 1 ? "对" : seat.trueOfFalseResult === 0 ? "错" : "?")
        }
    }
    ActionRow {
        ActionButton { objectName: "trueOrFalseBegin"; text: "开始"; visible: view.m.state === 0
                       onClicked: { view.handOver(); view.m.begin() } }
        ActionButton { text: "收卷"; visible: view.m.state === 1; onClicked: view.m.collect() }
        ActionButton { text: "结束"; visible: view.m.state === 1 || view.m.state === 2; onClicked: view.m.end() }
        ActionButton { text: "下一轮"; visible: view.m.state === 3; onClicked: view.m.nextRound() }
        ActionButton { text: "退出"; onClicked: view.m.release() }
    }
}
