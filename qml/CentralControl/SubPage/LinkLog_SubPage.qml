import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LinkLog_SubPageVModel 1.0
import SeatDispatchService 1.0
import ColorTheme 1.0
import "../../Draw/Js/time.js" as JsTime

// When each seat of the running session came online and went offline.
Item {
    id: page
    objectName: "linkLogPage"

    LinkLog_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()
    Component.onDestruction: vm.componentUnload()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Text { text: "日志记录号: " + vm.logIdentity; color: ColorTheme.text }
            Text { visible: SeatDispatchService.started; text: "当前记录号: " + vm.currentIdentity; color: ColorTheme.text }
            Item { Layout.fillWidth: true }
            Button { text: "清除"; enabled: !SeatDispatchService.started; onClicked: vm.clear() }
        }
        RowLayout {
            Repeater {
                model: ["行", "列", "用户名", "状态"]
                Text { text: modelData; font.bold: true; color: ColorTheme.text; Layout.preferredWidth: index < 2 ? 40 : 120 }
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: vm.linkLogs
            delegate: RowLayout {
                width: ListView.view.width
                Text { text: row; Layout.preferredWidth: 40; color: ColorTheme.text }
                Text { text: column; Layout.preferredWidth: 40; color: ColorTheme.text }
                Text { text: seatName; textFormat: Text.PlainText; Layout.preferredWidth: 120; elide: Text.ElideRight; color: ColorTheme.text }
                Text { text: online ? "在线" : "下线"; Layout.preferredWidth: 120; color: online ? "#18a058" : ColorTheme.textMuted }
                Text {
                    text: JsTime.timestampToShortTime(beginTime) + " ~ " + JsTime.timestampToShortTime(endTime) + "  次数:" + count
                    color: ColorTheme.textMuted
                }
            }
        }
    }
}
