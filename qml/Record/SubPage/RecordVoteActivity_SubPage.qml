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

    Grid {
        columns: 4
        columnSpacing: 24
        rowSpacing: 6
        Text { text: "选项"; font.bold: true; color: ColorTheme.text }
        Text { text: "内容"; font.bold: true; color: ColorTheme.text }
        Text { text: "选择人数"; font.bold: true; color: ColorTheme.text }
        Text { text: "答案"; font.bold: true; color: ColorTheme.text }
        Repeater {
            model: vm.voteOptions
            delegate: Repeater {
                model: 4
                property var option: modelData
                property int optionIndex: index
                delegate: Text {
                    color: ColorTheme.text
                    text: [String.fromCharCode(65 + optionIndex), option.content, String(option.choiceCount),
                           option.isRight ? "正确答案" : ""][index]
                }
            }
        }
    }

    Grid {
        objectName: "voteSubmits"
        columns: 4
        columnSpacing: 24
        rowSpacing: 6
        Text { text: "序号"; font.bold: true; color: ColorTheme.text }
        Text { text: "选择"; font.bold: true; color: ColorTheme.text }
        Text { text: "姓名"; font.bold: true; color: ColorTheme.text }
        Text { text: "提交时间"; font.bold: true; color: ColorTheme.text }
        Repeater {
            model: vm.voteSubmits
            delegate: Repeater {
                model: 4
                property var submit: modelData
                delegate: Text {
                    color: ColorTheme.text
                    text: [String(submit.rank), vm.convertChoice(submit.choiceBuffer), vm.findName(submit.row, submit.column),
                           JsTime.timestampToTime(submit.answerTime)][index]
                }
            }
        }
    }
}
