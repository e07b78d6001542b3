import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Dialogs 1.3
import ToolBoxEdit_SubPageVModel 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// "动作编辑": one tool box entry's program, parameters, folder, caption, note and icon.
Popup {
    id: dialog
    objectName: "toolBoxEdit"
    property var toolBoxItem: null
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 300
    height: 380
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: vm.load(toolBoxItem)
    Component.onDestruction: toolBoxItem = null

    ToolBoxEdit_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight
        clip: true
        ColumnLayout {
            id: form
            width: parent.width
            spacing: 4
            Label { text: "动作编辑"; font.bold: true; color: ColorTheme.text }
            RowLayout {
                Label { text: "路径" }
                TextField { Layout.fillWidth: true; text: vm.path; onEditingFinished: vm.path = text }
                Button {
                    text: "选择"
                    onClicked: chooseMenu.open()
                    Menu {
                        id: chooseMenu
                        MenuItem { text: "文件"; onTriggered: { fileDialog.selectFolder = false; fileDialog.open() } }
                        MenuItem { text: "文件夹"; onTriggered: { fileDialog.selectFolder = true; fileDialog.open() } }
                    }
                }
            }
            RowLayout {
                Label { text: "参数" }
                TextField { Layout.fillWidth: true; text: vm.parameter; onEditingFinished: vm.parameter = text }
            }
            RowLayout {
                Label { text: "目录" }
                TextField { Layout.fillWidth: true; text: vm.workDir; onEditingFinished: vm.workDir = text }
            }
            RowLayout {
                Label { text: "标题" }
                TextField { Layout.fillWidth: true; text: vm.name; onEditingFinished: vm.name = text }
            }
            RowLayout {
                Label { text: "备注" }
                TextField { Layout.fillWidth: true; text: vm.remark; onEditingFinished: vm.remark = text }
            }
            RowLayout {
                Label { text: "选项" }
                CheckBox { text: "以管理员身份运行"; checked: vm.openByAdmin; onToggled: vm.openByAdmin = checked }
            }
            RowLayout {
                Label { text: "图片" }
                Image {
                    width: 32
                    height: 32
                    sourceSize: Qt.size(32, 32)
                    source: vm.imageData !== "" ? "image://base64Image/" + vm.imageData
                                                : (vm.path !== "" ? "image://fileIcon/" + vm.path : "")
                }
                Button { Layout.fillWidth: true; padding: 2; text: "自定义图片"; onClicked: imageDialog.open() }
                Button { Layout.fillWidth: true; padding: 2; text: "清除自定义"; onClicked: vm.clearImage() }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { text: "取消"; onClicked: dialog.close() }
                Button {
                    text: "确定"
                    highlighted: true
                    onClicked: {
                        dialog.forceActiveFocus()
                        vm.confirm()
                        dialog.confirmed()
                        dialog.close()
                    }
                }
            }
        }
    }

    UserFileDialog {
        id: fileDialog
        title: "选择文件"
        nameFilters: ["exe files (*.exe)", "All files (*)"]
        onAccepted: vm.selectFile(fileUrl.toString())
    }
    UserFileDialog {
        id: imageDialog
        title: "选择图片"
        nameFilters: ["Image files (*.png *.jpg *.ico)", "All files (*)"]
        onAccepted: vm.selectImage(fileUrl.toString())
    }
}
