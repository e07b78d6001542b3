import QtQuick 2.15
import QtQuick.Controls 2.15
import Handsup_SubPageVModel 1.0
import ColorTheme 1.0

// The raised hands of one seat, newest first, and the teacher's "hand down".
Popup {
    id: dialog
    modal: true
    width: 360
    height: 340
    anchors.centerIn: Overlay.overlay

    Handsup_SubPageVModel { id: vmodel }
    readonly property var seat: vmodel.activeSeat
    readonly property var statusTexts: ["举手中", "学生已取消", "已放下", "已离线"]
    onAboutToShow: { vmodel.componentLoad(); vmodel.tryActive() }

    Column {
        anchors.fill: parent
        spacing: 10
        Text { text: "举手记录 " + (seat ? seat.name : ""); textFormat: Text.PlainText; font.pixelSize: 16; color: ColorTheme.text }
        ListView {
            width: parent.width
            height: 220
            clip: true
            model: seat ? seat.logHandsUp : []
            delegate: Text {
                text: new Date(modelData.createTime).toLocaleTimeString() + "  " + dialog.statusTexts[modelData.status]
                font.pixelSize: 13
                color: ColorTheme.text
            }
        }
        Row {
            spacing: 10
            Button { text: "放下"; enabled: seat ? seat.handsUp : false; onClicked: vmodel.clearActiveHandsUp() }
            Button { text: "关闭"; onClicked: dialog.close() }
        }
    }
}
