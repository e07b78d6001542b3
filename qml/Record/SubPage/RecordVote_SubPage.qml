import QtQuick 2.15
import QtQuick.Controls 2.15
import RecordVote_SubPageVModel 1.0
import ColorTheme 1.0
import "../../Draw/Js/time.js" as JsTime

// A seat's own vote: the question, its picture and the options with the seat's choices.
RecordFrame {
    objectName: "recordVotePage"
    hasPicture: true
    heading: "投票: 第" + vm.logVote.round + "轮"

    RecordVote_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "提交排名:"; value: String(vm.logVote.rank) }
    RecordField {
        label: "选项:"
        value: vm.logVote.maxAnswerCount <= 1 ? "单选"
               : "多选, 选项数: " + vm.logVote.minAnswerCount + "~" + vm.logVote.maxAnswerCount
    }
    RecordField { label: "主动收集:"; value: vm.logVote.isCollected ? "是" : "否" }
    RecordField { label: "时间限制:"; value: String(vm.logVote.limitSeconds) }
    RecordField { label: "开始时间:"; value: String(vm.logVote.activeSeconds) }
    RecordField { label: "提交时间:"; value: String(vm.logVote.submitSeconds) }
    RecordField { label: "主题:"; value: vm.logVote.topic }
    RecordPicture { path: vm.imagePath }

    Column {
        objectName: "voteOptions"
        spacing: 6
        RecordTableRow { heading: true; x: 40; widths: [50, 200, 90]; cells: ["选项", "内容", "正确选项"] }
        Repeater {
            model: vm.voteOptions
            Row {
                spacing: 8
                CheckBox { checked: modelData.checked; enabled: false; padding: 0; width: 32 }
                RecordTableRow {
                    anchors.verticalCenter: parent.verticalCenter
                    widths: [50, 200, 90]
                    cells: [String.fromCharCode(65 + modelData.choiceIndex), modelData.content,
                            modelData.isRight ? "正确答案" : ""]
                }
            }
        }
    }
}
