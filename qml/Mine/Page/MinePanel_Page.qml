import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import MenuToolPart 1.0
import ColorTheme 1.0

// The "mine" tab: its settings entries and their sub-pages. The console panel's "设置快捷键"
// opens the shortcut page directly.
Item {
    id: page
    objectName: "minePanelPage"
    readonly property var subPages: ["../SubPage/BitrateSetting_SubPage.qml", "../SubPage/Screenshot_SubPage.qml"]

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: sub.source == ""
        spacing: 8
        Repeater {
            model: ["比特率设置", "截图设置"]
            delegate: Button {
                Layout.fillWidth: true
                text: modelData
                onClicked: sub.source = page.subPages[index]
            }
        }
        Item { Layout.fillHeight: true }
    }
    Loader { id: sub; anchors.fill: parent }

    Connections {
        target: MenuToolPart
        function onHotkeySetting() { sub.source = page.subPages[1] }
        function onMineReturned() { sub.source = "" }
    }
}
