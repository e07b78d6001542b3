import QtQuick 2.15
import SignInModule 1.0
import MemberPart 1.0
import ColorTheme 1.0

// The roll call: the seats signed in so far, in the order they were accepted.
ActivityCard {
    id: view
    objectName: "centralSignInView"
    readonly property var m: SignInModule
    heading: "签到>>第" + m.round + "次" + (m.started ? "  签到中" : "  已结束")

    Text {
        font.pixelSize: 14
        color: ColorTheme.textMuted
        text: "已签到 " + list.count + " / " + MemberPart.seatCount
        Repeater { id: list; model: view.m.signInResponse; delegate: Item {} }
    }
    RankList { model: view.m.signInResponse }
    Row {
        spacing: 8
        ActionButton { text: "开始签到"; visible: !view.m.started; onClicked: view.m.start() }
        ActionButton { text: "结束签到"; visible: view.m.started; onClicked: view.m.stop() }
    }
}
