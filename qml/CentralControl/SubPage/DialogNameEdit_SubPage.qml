import QtQuick 2.15
import QtQuick.Controls 2.15
import NameEdit_SubPageVModel 1.0
import ColorTheme 1.0

// The names one seat asked for, newest first: accept the open request, ignore it, or use an
// earlier name.
Popup {
    id: dialog
    modal: true
    width: 380
    height: 360
    anchors.centerIn: Overlay.overlay

    NameEdit_SubPageVModel { id: vmodel }
    readonly property var seat: vmodel.activeSeat
    readonly property var statusTexts: ["待处理", "学生已取消", "已忽略", "已采用", "已离线"]
    onAboutToShow: { vmodel.componentLoad(); vmodel.tryActive() }

    Column {
        anchors.fill: parent
        spacing: 10
        Text { text: "改名申请 " + (seat ? seat.name : ""); textFormat: Text.PlainText; font.pixelSize: 16; color: ColorTheme.text }
        ListView {
            width: parent.width
            height: 230
            clip: true
            model: seat ? seat.logNameEdit : []
            delegate: Row {
                spacing: 8
                Text {
                    width: 200
                    text: modelData.nameContent + "  " + dialog.statusTexts[modelData.status]
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: ColorTheme.text
                    elide: Text.ElideRight
                }
                Button { text: "使用"; height: 26; onClicked: vmodel.useActiveNameEdit(index) }
            }
        }
        Row {
            spacing: 10
            Button { text: "采用"; enabled: seat ? seat.nameEdit : false; onClicked: vmodel.useActiveNameEdit(0) }
            Button { text: "忽略"; enabled: seat ? seat.nameEdit : false; onClicked: vmodel.ignoreActiveNameEdit() }
            Button { text: "关闭"; onClicked: dialog.close() }
        }
    }
}
