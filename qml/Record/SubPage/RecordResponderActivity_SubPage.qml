import QtQuick 2.15
import RecordResponderActivity_SubPageVModel 1.0
import ColorTheme 1.0
import "../../Draw/Js/time.js" as JsTime

// A responder run of the central: the question, its picture and the answering seats by rank.
RecordFrame {
    objectName: "recordResponderActivityPage"
    hasPicture: true
    heading: (vm.logResponderActivity.random === 1 ? "随机抢答:" : "抢答:") + " 第" + vm.logResponderActivity.round + "轮"
    RecordResponderActivity_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "开始时间:"; value: JsTime.timestampToTime(vm.logResponderActivity.activateTime) }
    RecordPicture { path: vm.imagePath }
    RecordField { label: "内容:"; value: vm.logResponderActivity.content }
    Repeater {
        model: vm.responderSubmits
        delegate: Text {
            textFormat: Text.PlainText
            color: ColorTheme.text
            text: modelData.rank + "  " + vm.findName(modelData.row, modelData.column) + "  "
                  + JsTime.timestampToTime(modelData.responderTime) + "  "
                  + (modelData.answerRight === 1 ? "正确" : (modelData.answerRight === 0 ? "错误" : ""))
        }
    }
}
