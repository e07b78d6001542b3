import QtQuick 2.15
import RecordSignInActivity_SubPageVModel 1.0
import ColorTheme 1.0
import "../../Draw/Js/time.js" as JsTime

// A sign-in run of the central: how many signed in, how long it took and who, by rank.
RecordFrame {
    objectName: "recordSignInActivityPage"
    heading: "签到"
    RecordSignInActivity_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "签到数:"; value: vm.logSignInActivity.signedInCount + "/" + vm.logSignInActivity.totalCount }
    RecordField {
        label: "签到用时:"
        value: JsTime.timestampToDisplay(vm.logSignInActivity.endTime - vm.logSignInActivity.beginTime)
    }
    Repeater {
        model: vm.signInSubmits
        delegate: Text {
            textFormat: Text.PlainText
            color: ColorTheme.text
            text: modelData.rank + "  " + vm.findName(modelData.row, modelData.column) + "  "
                  + JsTime.timestampToTime(modelData.signedInTime)
        }
    }
}
