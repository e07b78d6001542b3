import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import BitrateSetting_SubPageVModel 1.0
import MenuToolPart 1.0
import ColorTheme 1.0

// "比特率设置": standard or high quality for each streaming feature, changed in edit mode.
Item {
    id: page
    objectName: "bitrateSettingPage"
    property bool editing: false

    BitrateSetting_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Button { text: "返回"; flat: true; onClicked: MenuToolPart.mineReturn() }
            Label { text: "比特率设置"; font.bold: true; font.pixelSize: 15; color: ColorTheme.text }
        }
        Repeater {
            model: [
                { "label": "同屏", "key": "screenShareBitrateIndex" },
                { "label": "视像展台", "key": "cameraShareBitrateIndex" },
                { "label": "远程桌面", "key": "screenMonitorBitrateIndex" },
                { "label": "摄像头", "key": "cameraMonitorBitrateIndex" },
                { "label": "网络影院", "key": "videoLiveBitrateIndex" }
            ]
            delegate: SettingRow {
                label: modelData.label
                ComboBox {
                    Layout.fillWidth: true
                    model: vm.bitrates
                    enabled: page.editing
                    currentIndex: vm[modelData.key]
                    onActivated: vm[modelData.key] = index
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: "取消"
                enabled: page.editing
                onClicked: { page.editing = false; vm.configRead() }
            }
            Button {
                objectName: "bitrateEdit"
                text: page.editing ? "确定" : "编辑"
                highlighted: page.editing
                onClicked: {
                    page.editing = !page.editing
                    if (!page.editing)
                        vm.configWrite()
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
