import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Screenshot_SubPageVModel 1.0
import MenuToolPart 1.0
import ColorTheme 1.0

// "截图设置": the global shortcuts for snipping and pasting. In edit mode a row takes the next key
// press (with its modifiers) as its shortcut.
Item {
    id: page
    objectName: "screenshotSettingPage"
    property bool editing: false

    Screenshot_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    component ShortcutField: Rectangle {
        id: field
        property string text
        signal keyTaken(int key, int modifiers)
        Layout.fillWidth: true
        height: 32
        radius: 4
        border.color: activeFocus && page.editing ? ColorTheme.primary : "#d0d6e0"
        color: page.editing ? "white" : ColorTheme.pageBackground
        activeFocusOnTab: page.editing
        Label { anchors.verticalCenter: parent.verticalCenter; x: 8; text: field.text; color: ColorTheme.text }
        Button {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: "×"
            visible: field.text !== ""
            enabled: page.editing
            onClicked: field.keyTaken(0, 0)
        }
        MouseArea { anchors.fill: parent; z: -1; onClicked: if (page.editing) field.forceActiveFocus() }
        Keys.onPressed: function(event) {
            if (!page.editing)
                return
            field.keyTaken(event.key, event.modifiers)
            event.accepted = true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Button { text: "返回"; flat: true; onClicked: MenuToolPart.mineReturn() }
            Label { text: "截图设置"; font.bold: true; font.pixelSize: 15; color: ColorTheme.text }
        }
        SettingRow {
            label: "截图"
            ShortcutField { objectName: "snipShortcut"; text: vm.textOfSnip; onKeyTaken: vm.editSnipKey(key, modifiers) }
        }
        SettingRow {
            label: "贴图"
            ShortcutField { objectName: "pasteShortcut"; text: vm.textOfPaste; onKeyTaken: vm.editPasteKey(key, modifiers) }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: "取消"
                enabled: page.editing
                onClicked: { page.editing = false; vm.configRead() }
            }
            Button {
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
