import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.15
import FileRecieve_PageVModel 1.0
import FileReceiveModule 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The files distribution rounds delivered to this seat, newest round first: progress of the
// running round, filter, saving, opening and deleting. Names sent by the central are shown as
// plain text only.
Rectangle {
    id: page
    objectName: "fileReceivePage"
    color: ColorTheme.pageBackground

    FileRecieve_PageVModel { id: vmodel }

    function sizeText(bytes) {
        if (!(bytes > 0))
            return "0 B"
        var units = ["B", "KB", "MB", "GB", "TB"]
        var i = 0
        var v = bytes
        while (v >= 1024 && i < units.length - 1) {
            v /= 1024
            ++i
        }
        return (i === 0 ? v : v.toFixed(1)) + " " + units[i]
    }
    function complete(received, stock) { return stock > 0 && received === stock }
    function percentText(received, stock) {
        if (!(stock > 0))
            return "0%"
        return Math.floor(received * 100 / stock) + "%"
    }

    component Action: Rectangle {
        property string text: ""
        property color tint: ColorTheme.primary
        signal clicked()
        implicitWidth: Math.max(64, label.implicitWidth + 24)
        implicitHeight: 30
        radius: 4
        color: !enabled ? "#b8c2d0" : tint
        Text { id: label; anchors.centerIn: parent; text: parent.text; color: "white"; font.pixelSize: 13 }
        MouseArea { anchors.fill: parent; onClicked: parent.clicked() }
    }

    RowLayout {
        id: toolbar
        x: 16
        y: 12
        width: parent.width - 32
        height: 36
        spacing: 12
        Text {
            objectName: "receiveState"
            font.pixelSize: 14
            color: ColorTheme.text
            // Between distribution rounds nothing is being received; the files below came earlier.
            text: "接收状态:" + (FileReceiveModule.stage === 0 ? "空闲" : "接收中")
        }
        Item { Layout.preferredWidth: 12 }
        Text { font.pixelSize: 14; color: ColorTheme.text; text: "文件筛选:" }
        TextField {
            objectName: "filterField"
            Layout.preferredWidth: 220
            font.pixelSize: 13
            selectByMouse: true
            text: FileReceiveModule.fileFilter
            onEditingFinished: FileReceiveModule.filtering(text)
        }
        Item { Layout.fillWidth: true }
        CheckBox {
            objectName: "checkAll"
            text: "全选"
            tristate: true
            checkState: FileReceiveModule.allChildrenChecked ? Qt.Checked
                        : FileReceiveModule.anyChildChecked ? Qt.PartiallyChecked : Qt.Unchecked
            nextCheckState: function () { return checkState }
            onClicked: FileReceiveModule.updateAllCheck()
        }
        Action {
            objectName: "deleteChecked"
            text: "删除"
            tint: ColorTheme.danger
            enabled: FileReceiveModule.anyChildChecked
            onClicked: FileReceiveModule.deleteSelectedFiles()
        }
        Text {
            objectName: "fileCount"
            font.pixelSize: 14
            color: ColorTheme.textMuted
            text: FileReceiveModule.fileCount + " 项"
        }
    }

    ListView {
        id: list
        objectName: "receiveList"
        anchors.top: toolbar.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        x: 16
        width: parent.width - 32
        clip: true
        spacing: 6
        model: FileReceiveModule.displayedFiles
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: entry
            readonly property bool done: page.complete(model.receivedCount, model.stockCount)
            width: list.width
            height: 72
            radius: 4
            color: model.isSelected ? "#e3efff" : "white"
            border.color: "#e3e8ef"

            ProgressBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 2
                height: 4
                visible: model.showProgress
                from: 0
                to: Math.max(1, model.stockCount)
                value: model.receivedCount
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 10
                CheckBox {
                    checked: model.isSelected
                    onClicked: FileReceiveModule.changeItemCheck(index, checked)
                }
                Image {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:///App/Images/Coop/file.png"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 4
                    Row {
                        Layout.fillWidth: true
                        clip: true
                        visible: model.saved
                        Text { textFormat: Text.PlainText; font.pixelSize: 14; color: ColorTheme.text; text: model.savedBaseName }
                        Text { textFormat: Text.PlainText; font.pixelSize: 14; color: "#fc5531"; text: model.savedCopy }
                        Text { textFormat: Text.PlainText; font.pixelSize: 14; color: ColorTheme.text; text: model.savedExt }
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: !model.saved
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 14
                        color: ColorTheme.text
                        text: model.receivedName
                    }
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: ColorTheme.textMuted
                        text: "md5:" + model.md5Hex
                    }
                    RowLayout {
                        spacing: 16
                        Text { font.pixelSize: 12; color: ColorTheme.textMuted; text: page.sizeText(model.totalSize) }
                        Text {
                            font.pixelSize: 12
                            color: ColorTheme.textMuted
                            text: model.receiveTime > 0 ? Qt.formatDateTime(new Date(model.receiveTime), "yyyy-MM-dd hh:mm:ss") : ""
                        }
                        Text {
                            objectName: "percent"
                            visible: model.showPercent
                            font.pixelSize: 12
                            color: entry.done ? "#18a058" : ColorTheme.primary
                            text: page.percentText(model.receivedCount, model.stockCount)
                        }
                    }
                }
                Action {
                    id: operate
                    text: "操作"
                    onClicked: menu.popup(operate, 0, operate.height)
                    Menu {
                        id: menu
                        MenuItem {
                            text: model.saved ? "打开" : "保存"
                            enabled: entry.done
                            onTriggered: FileReceiveModule.saveOrOpen(model.id)
                        }
                        MenuItem {
                            text: "重新保存"
                            enabled: entry.done
                            onTriggered: FileReceiveModule.reSave(model.id)
                        }
                        MenuItem {
                            text: "另存为"
                            enabled: entry.done
                            onTriggered: {
                                saveDialog.rowId = model.id
                                saveDialog.nameFilters = ["文件 (*" + model.savedExt + ")"]
                                saveDialog.open()
                            }
                        }
                        MenuItem {
                            text: "分享"
                            enabled: entry.done && model.saved
                            onTriggered: FileReceiveModule.share(model.id)
                        }
                        MenuItem {
                            text: "删除"
                            enabled: !model.showProgress && !FileReceiveModule.isFileDeleting
                            onTriggered: FileReceiveModule.deleteSingleFile(model.id)
                        }
                    }
                }
            }
        }
    }

    Text {
        anchors.centerIn: list
        visible: list.count === 0 && !FileReceiveModule.fileInitializing
        font.pixelSize: 14
        color: ColorTheme.textMuted
        text: "无数据"
    }

    UserFileDialog {
        id: saveDialog
        property var rowId: 0
        title: "Save Dialog"
        selectExisting: false
        onAccepted: FileReceiveModule.saveAs(rowId, fileUrl.toString())
    }

    component BusyCover: Rectangle {
        property string text: ""
        property bool cancellable: false
        signal cancelled()
        anchors.fill: parent
        color: "#99ffffff"
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Column {
            anchors.centerIn: parent
            spacing: 12
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.parent.visible }
            Text { text: parent.parent.text; font.pixelSize: 15; color: ColorTheme.text }
            Action {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: parent.parent.cancellable
                text: "取消"
                onClicked: parent.parent.cancelled()
            }
        }
    }
    BusyCover {
        objectName: "deletingCover"
        visible: FileReceiveModule.isFileDeleting
        text: "文件删除中..."
        cancellable: true
        onCancelled: FileReceiveModule.stopDeleteFiles()
    }
    BusyCover {
        objectName: "initializingCover"
        visible: FileReceiveModule.fileInitializing
        text: "文件初始化中..."
    }
}
