import QtQuick 2.15
import VoteModule 1.0
import MemberPart 1.0
import ColorTheme 1.0

// The teacher's vote: the question and its options while configuring, then the count of each
// option against the class, the right marks and every seat's answer.
ActivityCard {
    id: view
    objectName: "centralVoteView"
    readonly property var m: VoteModule
    function letter(i) { return String.fromCharCode(65 + i) }
    heading: "投票>>第" + m.round + "轮" + ["  配置中", "  投票中", "  收卷中", "  已结束"][m.state]
    // The vote starts with the topic and the time limit its fields hold, Enter pressed or not: a
    // click on a button does not finish a field's editing (the options hand theirs over as they
    // are typed).
    function handOver() {
        if (topicInput.text !== m.configTopic)
            m.changeTopic(topicInput.text)
        limit.commit()
    }

    // ---- configuration ----
    Column {
        visible: view.m.configDisplayed && view.m.state === 0
        width: parent.width
        spacing: 8
        Rectangle {
            width: parent.width; height: 34; radius: 4; border.color: "#d0d7e2"
            TextInput {
                id: topicInput
                objectName: "voteTopicInput"
                anchors.fill: parent; anchors.margins: 8
                clip: true
                text: view.m.configTopic
                font.pixelSize: 14
                onEditingFinished: view.m.changeTopic(text)
            }
            Text {
                anchors.fill: parent; anchors.margins: 8
                visible: view.m.configTopic.length === 0
                text: "主题"
                font.pixelSize: 14
                color: ColorTheme.textMuted
            }
        }
        Repeater {
            model: view.m.configOptions
            delegate: Row {
                spacing: 8
                Text { anchors.verticalCenter: parent.verticalCenter; text: view.letter(modelData.index); width: 20
                       font.pixelSize: 14; color: ColorTheme.text }
                Rectangle {
                    objectName: "voteOption" + modelData.index
                    width: view.bodyWidth - 28; height: 30; radius: 4; border.color: "#d0d7e2"
                    TextInput { anchors.fill: parent; anchors.margins: 6; clip: true; text: modelData.content
                                font.pixelSize: 14; onTextEdited: modelData.content = text }
                }
            }
        }
        ActionRow {
            ActionButton { objectName: "voteFewerOptions"; text: "减少选项"
                           onClicked: view.m.changeOptionCount(Math.max(2, view.m.configOptionCount - 1)) }
            ActionButton { objectName: "voteMoreOptions"; text: "增加选项"
                           onClicked: view.m.changeOptionCount(Math.min(10, view.m.configOptionCount + 1)) }
            ActionButton { objectName: "voteMultiChoice"; text: view.m.configMultiChoice ? "多选" : "单选"
                           highlighted: view.m.configMultiChoice
                           onClicked: view.m.changeMultiChoice(!view.m.configMultiChoice) }
            ActionButton { objectName: "voteAutoCollect"; text: "自动收卷"; highlighted: view.m.timeOfAutoCollect
                           onClicked: view.m.changeAutoCollect(!view.m.timeOfAutoCollect) }
        }
        TimeLimit {
            id: limit
            minutes: view.m.configMinutes
            seconds: view.m.configSeconds
            onMinutesEdited: view.m.changeMinutes(value)
            onSecondsEdited: view.m.changeSeconds(value)
        }
    }

    // ---- running and result ----
    Text {
        width: parent.width
        visible: view.m.state > 0 || !view.m.configDisplayed
        text: "主题: " + view.m.configTopic + (view.m.configMultiChoice ? "  (多选)" : "  (单选)")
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
    Repeater {
        model: view.m.state > 0 ? view.m.resultOptions : []
        delegate: ResultBar {
            objectName: "voteResult" + modelData.index
            label: view.letter(modelData.index) + "  " + modelData.content
            count: modelData.count
            maximum: view.m.resultMaxCount
            isRight: modelData.isRight
            onToggled: view.m.changeResultRight(modelData.index, !modelData.isRight)
        }
    }
    SeatAnswers {
        visible: view.m.state > 0
        answered: function(seat) { return seat.voteRank > 0 }
        describe: function(seat) {
            var text = "#" + seat.voteRank + " "
            for (var i = 0; i < seat.choices.length; ++i)
                text += view.letter(seat.choices[i])
            return text
        }
    }
    ActionRow {
        ActionButton { objectName: "voteBegin"; text: "开始"; visible: view.m.state === 0
                       onClicked: { view.handOver(); view.m.begin() } }
        ActionButton { text: "收卷"; visible: view.m.state === 1; onClicked: view.m.collect() }
        ActionButton { text: "结束"; visible: view.m.state === 1 || view.m.state === 2; onClicked: view.m.end() }
        ActionButton { text: "下一轮"; visible: view.m.state === 3; onClicked: view.m.nextRound() }
        ActionButton { text: "退出"; onClicked: view.m.release() }
    }
}
