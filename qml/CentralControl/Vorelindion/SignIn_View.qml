import QtQuick 2.15
import SignInModule 1.0
import MemberPart 1.0
import ColorTheme 1.0

// The roll call: the seats signed in so far, in the order they were accepted. It runs beside any
// other activity; closing the view leaves a running sign-in running.
ActivityCard {
    id: view
    objectName: "centralSignInView"
    readonly property var m: SignInModule
    signal closeRequested()
    heading: "签到>>第" + m.round + "次" + (m.started ? "  签到中" : (m.round > 0 ? "  已结束" : "  未开始"))

    Text {
        objectName: "signInCount"
        font.pixelSize: 14
        color: ColorTheme.textMuted
        text: "已签到 " + list.count + " / " + MemberPart.seatCount
        Repeater { id: list; model: view.m.signInResponse; delegate: Item {} }
    }
    RankList { model: view.m.signInResponse }
    ActionRow {
        ActionButton { objectName: "signInStart"; text: view.m.round > 0 ? "重新签到" : "开始签到"
                       visible: !view.m.started; onClicked: view.m.start() }
        ActionButton { objectName: "signInStop"; text: "结束签到"; visible: view.m.started; onClicked: view.m.stop() }
        ActionButton { objectName: "signInClose"; text: "关闭"; onClicked: view.closeRequested() }
    }
}
