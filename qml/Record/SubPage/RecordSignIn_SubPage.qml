import QtQuick 2.15
import RecordSignIn_SubPageVModel 1.0
import "../../Draw/Js/time.js" as JsTime

// A seat's own sign-in.
RecordFrame {
    objectName: "recordSignInPage"
    heading: "签到"
    RecordSignIn_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "签到排名:"; value: String(vm.logSignIn.rank) }
    RecordField { label: "签到时间:"; value: JsTime.timestampToTime(vm.logSignIn.signInTime) }
}
