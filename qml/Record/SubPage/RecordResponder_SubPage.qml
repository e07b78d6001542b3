import QtQuick 2.15
import RecordResponder_SubPageVModel 1.0
import "../../Draw/Js/time.js" as JsTime

// A seat's own responder answer.
RecordFrame {
    objectName: "recordResponderPage"
    hasPicture: true
    heading: (vm.logResponder.buttonNumber > 0 ? "随机抢答(" + vm.logResponder.buttonNumber + "):" : "抢答:")
             + " 第" + vm.logResponder.round + "轮"
    RecordResponder_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "排名:"; value: String(vm.logResponder.rank) }
    RecordField { label: "抢答时间"; value: JsTime.timestampToTime(vm.logResponder.responderTime) }
    RecordField {
        label: "抢答结果:"
        value: vm.logResponder.grade === 1 ? "正确" : (vm.logResponder.grade === 0 ? "错误" : "")
    }
    RecordPicture { path: vm.imagePath }
    RecordField { label: "内容:"; value: vm.logResponder.content }
}
