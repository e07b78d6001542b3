import QtQuick 2.15
import RecordTrueOfFalse_SubPageVModel 1.0

// A seat's own true/false answer.
RecordFrame {
    objectName: "recordTrueOfFalsePage"
    hasPicture: true
    heading: "判断: 第" + vm.logTrueOrFalse.round + "轮"
    RecordTrueOfFalse_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    function word(choice) { return choice === 1 ? "对" : (choice === 0 ? "错" : "") }
    RecordField { label: "提交排名:"; value: String(vm.logTrueOrFalse.rank) }
    RecordField { label: "选择:"; value: word(vm.logTrueOrFalse.choice) }
    RecordField { label: "正确选择:"; value: word(vm.logTrueOrFalse.rightChoice) }
    RecordField { label: "主动收集:"; value: vm.logTrueOrFalse.isCollected ? "是" : "否" }
    RecordField { label: "时间限制:"; value: String(vm.logTrueOrFalse.limitSeconds) }
    RecordField { label: "开始时间:"; value: String(vm.logTrueOrFalse.activeSeconds) }
    RecordField { label: "提交时间:"; value: String(vm.logTrueOrFalse.submitSeconds) }
    RecordField { label: "内容:"; value: vm.logTrueOrFalse.content }
    RecordPicture { path: vm.imagePath }
}
