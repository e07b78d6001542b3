import QtQuick 2.15
import RecordTrueOfFalseActivity_SubPageVModel 1.0
import ColorTheme 1.0
import "../../Draw/Js/time.js" as JsTime

// A true/false run of the central: statement, picture, counts and the answering seats by rank.
RecordFrame {
    objectName: "recordTrueOfFalseActivityPage"
    hasPicture: true
    heading: "判断: 第" + vm.logTrueOrFalseActivity.round + "轮"
    RecordTrueOfFalseActivity_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "开始时间:"; value: JsTime.timestampToTime(vm.logTrueOrFalseActivity.activateTime) }
    RecordField { label: "限时:"; value: JsTime.timeToClock(vm.logTrueOrFalseActivity.limitSeconds * 1000) }
    RecordField { label: "耗时:"; value: JsTime.timestampToDisplay(vm.logTrueOrFalseActivity.costSeconds * 1000) }
    RecordField { label: "主动收集:"; value: vm.logTrueOrFalseActivity.collected ? "是" : "否" }
    RecordField {
        label: "正确答案:"
        value: vm.logTrueOrFalseActivity.answer === 1 ? "对" : (vm.logTrueOrFalseActivity.answer === 0 ? "错" : "")
    }
    RecordField { label: "内容:"; value: vm.logTrueOrFalseActivity.content }
    RecordPicture { path: vm.imagePath }
    Text {
        color: ColorTheme.text
        text: "对: " + vm.logTrueOrFalseActivity.trueChoiceCount + "  错: " + vm.logTrueOrFalseActivity.falseChoiceCount
    }
    Repeater {
        model: vm.trueOrFalseSubmits
        delegate: Text {
            textFormat: Text.PlainText
            color: ColorTheme.text
            text: modelData.rank + "  " + vm.findName(modelData.row, modelData.column) + "  "
                  + (modelData.choice === 1 ? "对" : (modelData.choice === 0 ? "错" : "")) + "  "
                  + JsTime.timestampToTime(modelData.answerTime)
        }
    }
}
