import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.15
import FileCollection_PageVModel 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The files that seats have uploaded, newest first: search, live progress of running uploads,
// saving, opening and deleting.
Rectangle {
    id: page
    objectName: "fileCollectionPage"
    color: ColorTheme.pageBackground

    signal closed()

    FileCollection_PageVModel { id: vmodel }
    Component.onCompleted: {
        vmodel.componentLoad()
        vmodel.refresh()
    }
    Component.onDestruction: vmodel.componentUnload()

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
    function complete(current, total) { return total > 0 && current === total }
    function statusText(status, collecting, current, total) {
        if (page.complete(current, total))
            return "已完成"
        if (collecting)
            return "上传中"
        return status < 0 ? "失败" : "未完成"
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
    // A search condition: shows the model's value and hands back what the user types.
    component Field: RowLayout {
        property alias label: caption.text
        property string value: ""
        property alias placeholder: input.placeholderText
        property int fieldWidth: 140
        signal edited(string text)
        spacing: 6
        Text { id: caption; font.pixelSize: 13; color: ColorTheme.text; visible: text !== "" }
        TextField {
            id: input
            Layout.preferredWidth: fieldWidth
            font.pixelSize: 13
            selectByMouse: true
            text: value
            onTextEdited: edited(text)
        }
    }
    component Header: Text {
        font.pixelSize: 13
        font.bold: true
        color: ColorTheme.text
        verticalAlignment: Text.AlignVCenter
    }

    ColumnLayout {
        id: search
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 8
        RowLayout {
            spacing: 14
            Field {
                label: "标识"
                fieldWidth: 170
                value: vmodel.identityStr
                onEdited: vmodel.identityStr = text
            }
            Field {
                label: "上传者"
                fieldWidth: 110
                value: vmodel.seatName
                onEdited: vmodel.seatName = text
            }
            CheckBox {
                text: "更多查询"
                checked: vmodel.moreCondition
                onToggled: vmodel.moreCondition = checked
            }
            Item { Layout.fillWidth: true }
            Action { objectName: "refreshButton"; text: "刷新"; onClicked: vmodel.refresh() }
            Action { text: "关闭"; tint: ColorTheme.textMuted; onClicked: page.closed() }
        }
        RowLayout {
            visible: vmodel.moreCondition
            spacing: 14
            Field {
                label: "起止日期"
                fieldWidth: 110
                placeholder: "yyyy-MM-dd"
                value: vmodel.beginDate
                onEdited: vmodel.beginDate = text
            }
            Text { text: "~"; color: ColorTheme.text }
            Field {
                fieldWidth: 110
                placeholder: "yyyy-MM-dd"
                value: vmodel.endDate
                onEdited: vmodel.endDate = text
            }
            Field {
                label: "文件名"
                fieldWidth: 200
                value: vmodel.fileName
                onEdited: vmodel.fileName = text
            }
        }
        RowLayout {
            spacing: 12
            CheckBox {
                objectName: "checkAll"
                text: "全选"
                tristate: true
                checkState: vmodel.allChildrenChecked ? Qt.Checked
                            : vmodel.anyChildChecked ? Qt.PartiallyChecked : Qt.Unchecked
                nextCheckState: function () { return checkState }
                onClicked: vmodel.updateAllCheck()
            }
            Action {
                text: "删除"
                tint: ColorTheme.danger
                enabled: vmodel.anyChildChecked
                onClicked: vmodel.deleteFiles()
            }
        }
    }

    // Column widths shared by the header and the rows.
    readonly property int wCheck: 40
    readonly property int wUpload: 240
    readonly property int wSeat: 44
    readonly property int wOther: 170
    readonly property int wAction: 210

    Rectangle {
        id: header
        anchors.top: search.bottom
        anchors.topMargin: 10
        x: 16
        width: parent.width - 32
        height: 34
        color: "#e8edf5"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            Item { Layout.preferredWidth: page.wCheck }
            Header { text: "文件信息"; Layout.fillWidth: true }
            Header { text: "上传信息"; Layout.preferredWidth: page.wUpload }
            Header { text: "行"; Layout.preferredWidth: page.wSeat }
            Header { text: "列"; Layout.preferredWidth: page.wSeat }
            Header { text: "其他"; Layout.preferredWidth: page.wOther }
            Header { text: "操作"; Layout.preferredWidth: page.wAction }
        }
    }

    ListView {
        id: list
        objectName: "collectionList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        x: 16
        width: parent.width - 32
        clip: true
        model: vmodel.fileCollections
        ScrollBar.vertical: ScrollBar {}
        onAtYEndChanged: if (atYEnd && count > 0 && !vmodel.endOfData) vmodel.pulldown()
        footer: Text {
            width: list.width
            height: 36
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            color: vmodel.endOfData ? ColorTheme.textMuted : ColorTheme.primary
            text: vmodel.endOfData ? (list.count === 0 ? "无数据" : "没有更多数据") : "more data"
            MouseArea { anchors.fill: parent; enabled: !vmodel.endOfData; onClicked: vmodel.pulldown() }
        }
        delegate: Rectangle {
            id: entry
            readonly property bool done: page.complete(model.currentPosition, model.totalSize)
            width: list.width
            height: 58
            color: model.isSelected ? "#e3efff" : (index % 2 ? "#fafbfd" : "white")
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#e3e8ef" }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 8
                CheckBox {
                    Layout.preferredWidth: page.wCheck
                    checked: model.isSelected
                    onClicked: vmodel.selectItem(index, checked)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideMiddle
                        font.pixelSize: 14
                        color: ColorTheme.text
                        text: model.fileName
                        textFormat: Text.PlainText
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ProgressBar {
                            Layout.fillWidth: true
                            Layout.maximumWidth: 200
                            from: 0
                            to: Math.max(1, model.totalSize)
                            value: model.currentPosition
                        }
                        Text {
                            font.pixelSize: 12
                            color: ColorTheme.textMuted
                            text: page.sizeText(model.currentPosition) + " / " + page.sizeText(model.totalSize)
                        }
                    }
                }
                ColumnLayout {
                    Layout.preferredWidth: page.wUpload
                    spacing: 4
                    Text { textFormat: Text.PlainText; font.pixelSize: 13; color: ColorTheme.text; text: model.seatName }
                    Text { textFormat: Text.PlainText; font.pixelSize: 12; color: ColorTheme.textMuted; text: model.identityStr }
                }
                Text { Layout.preferredWidth: page.wSeat; font.pixelSize: 13; color: ColorTheme.text; text: model.row }
                Text { Layout.preferredWidth: page.wSeat; font.pixelSize: 13; color: ColorTheme.text; text: model.column }
                ColumnLayout {
                    Layout.preferredWidth: page.wOther
                    spacing: 4
                    Text {
                        objectName: "collectionStatus"
                        font.pixelSize: 13
                        color: entry.done ? "#18a058" : (model.isCollecting ? ColorTheme.primary : ColorTheme.textMuted)
                        text: page.statusText(model.status, model.isCollecting, model.currentPosition, model.totalSize)
                              + (model.saved ? "  已保存" : "")
                    }
                    Text { font.pixelSize: 12; color: ColorTheme.textMuted; text: model.editTime > 0 ? Qt.formatDateTime(new Date(model.editTime), "yyyy-MM-dd hh:mm:ss") : "" }
                }
                RowLayout {
                    Layout.preferredWidth: page.wAction
                    spacing: 6
                    Action {
                        text: model.saved ? "打开" : "保存"
                        enabled: entry.done
                        onClicked: vmodel.saveOrOpen(model.id)
                    }
                    Action {
                        text: "另存为"
                        enabled: entry.done
                        onClicked: {
                            saveDialog.rowId = model.id
                            saveDialog.open()
                        }
                    }
                    Action {
                        text: "删除"
                        tint: ColorTheme.danger
                        enabled: !vmodel.isDeleting
                        onClicked: vmodel.deleteSingleFile(model.id)
                    }
                }
            }
        }
    }

    UserFileDialog {
        id: saveDialog
        property var rowId: 0
        title: "另存为"
        selectExisting: false
        onAccepted: vmodel.saveAs(rowId, fileUrl.toString())
    }

    // Busy while the selected files are deleted in the background.
    Rectangle {
        objectName: "deletingCover"
        anchors.fill: parent
        visible: vmodel.isDeleting
        color: "#99ffffff"
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Column {
            anchors.centerIn: parent
            spacing: 12
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: vmodel.isDeleting }
            Text { text: "正在删除"; font.pixelSize: 15; color: ColorTheme.text }
            Action { anchors.horizontalCenter: parent.horizontalCenter; text: "取消"; onClicked: vmodel.stopDeleting() }
        }
    }
}
