import QtQuick 2.15
import QtQuick.Controls 2.15
import RecordVoteActivity_SubPageVModel 1.0
import ColorTheme 1.0
import "../../Draw/Js/time.js" as JsTime

// A vote run of the central: topic, picture, options with their counts and the submits by rank.
RecordFrame {
    id: page
    objectName: "recordVoteActivityPage"
    hasPicture: true
    heading: "投票: 第" + vm.logVoteActivity.round + "轮"
    property bool pictureFolded: false

    RecordVoteActivity_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "开始时间:"; value: JsTime.timestampToTime(vm.logVoteActivity.activateTime) }
    RecordField {
        label: "选项:"
        value: vm.logVoteActivity.maxAnswerCount <= 1 ? "单选"
               : "多选, 选项数: " + vm.logVoteActivity.minAnswerCount + "~" + vm.logVoteActivity.maxAnswerCount
    }
    RecordField { label: "主题:"; value: vm.logVoteActivity.topic }
    Button {
        visible: vm.imagePath !== ""
        text: page.pictureFolded ? "图片展开" : "图片折叠"
        onClicked: page.pictureFolded = !page.pictureFolded
    }
    RecordPicture { path: page.pictureFolded ? "" : vm.imagePath }

    Column {
        objectName: "voteOptions"
        spacing: 6
        RecordTableRow { heading: true; widths: [50, 200, 80, 90]; cells: ["选项", "内容", "选择人数", "答案"] }
        Repeater {
            model: vm.voteOptions
            RecordTableRow {
                widths: [50, 200, 80, 90]
                cells: [String.fromCharCode(65 + index), modelData.content, String(modelData.choiceCount),
                        modelData.isRight ? "正确答案" : ""]
            }
        }
    }
    Column {
        objectName: "voteSubmits"
        spacing: 6
        RecordTableRow { heading: true; widths: [50, 80, 120, 180]; cells: ["序号", "选择", "姓名", "提交时间"] }
        Repeater {
            model: vm.voteSubmits
            RecordTableRow {
                widths: [50, 80, 120, 180]
                cells: [String(modelData.rank), vm.convertChoice(modelData.choiceBuffer),
                        vm.findName(modelData.row, modelData.column), JsTime.timestampToTime(modelData.answerTime)]
            }
        }
    }
}
