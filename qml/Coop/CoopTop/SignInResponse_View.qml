import QtQuick 2.15
import SignInResponseModule 1.0
import SeatLoginPart 1.0
import ColorTheme 1.0

// The sign-in: the seat's name, its state and, once signed in, its rank; it closes by itself.
ViewFrame {
    id: view
    objectName: "signInView"
    readonly property var m: SignInResponseModule
    heading: "签到"
    width: 400

    Text { text: SeatLoginPart.name; textFormat: Text.PlainText; color: ColorTheme.text; font.pixelSize: 20; font.bold: true }
    Text {
        text: view.m.checked ? "已签到" : "待签到"
        color: view.m.checked ? "green" : ColorTheme.textMuted
        font.pixelSize: 16
    }
    Rectangle {
        objectName: "signInAnswer"
        width: 140
        height: 38
        radius: 4
        color: view.m.started && !view.m.checked ? ColorTheme.primary : "#b8c2d0"
        Text { anchors.centerIn: parent; text: "签到"; color: "white"; font.pixelSize: 16 }
        MouseArea { anchors.fill: parent; enabled: view.m.started && !view.m.checked; onClicked: view.m.signIn() }
    }
    Text {
        visible: view.m.rank > 0
        text: "第" + view.m.rank + "个签到"
        color: ColorTheme.primary
        font.pixelSize: 18
        font.bold: true
    }
    Text {
        visible: view.m.rank > 0
        text: view.m.countDown + "秒后关闭"
        color: ColorTheme.textMuted
        font.pixelSize: 14
    }
}
