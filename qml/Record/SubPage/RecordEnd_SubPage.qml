import QtQuick 2.15
import RecordEnd_SubPageVModel 1.0
import "../../Draw/Js/time.js" as JsTime

// The end of a central session: its length and the files collected in it.
RecordFrame {
    objectName: "recordEndPage"
    heading: "结束"
    RecordEnd_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "持续时间:"; value: JsTime.timestampToDisplay(vm.logEnd.duration) }
    RecordField { visible: !vm.logItem.cooperation; label: "文件收集数:"; value: String(vm.logEnd.collectedCount) }
}
