import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.15
import FileUploadModule 1.0
import SeatLoginPart 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The student's upload list: files picked here are sent one after the other to the teacher's
// console while the teacher allows uploading.
Rectangle {
    id: view
    objectName: "fileUploadView"
    color: ColorTheme.pageBackground

    // Service line: whether files can go now. An idle upload service is not a failure: before
    // and after a run it says whether the teacher takes files.
    readonly property string serviceText: SeatLoginPart.loginStatus !== 1 ? "未登录"
                                          : FileUploadModule.allowUpload ? "允许上传" : "禁止上传"
    readonly property bool serviceOk: serviceText === "允许上传"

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
    // The status word of a row; failure codes arrive as negative numbers.
    function statusText(status, uploading) {
        if (uploading)
            return "上传中"
        switch (status) {
        case 1: return "上传完成"
        case 2: case 3: case 4: return "暂停"
        case -1: return "验证失败"
        case -2: return "文件不匹配"
        case -3: return "空间不足"
        case -4: return "文件删除"
        case -5: return "写入错误"
        case -6: return "读取错误"
        }
        return ""
    }
    function statusColor(status, uploading) {
        if (uploading)
            return ColorTheme.primary
        if (status === 1)
            return "#18a058"
        return status < 0 ? ColorTheme.danger : ColorTheme.textMuted
    }

    component Action: Rectangle {
        property string text: ""
        signal clicked()
        implicitWidth: Math.max(72, label.implicitWidth + 24)
        implicitHeight: 32
        radius: 4
        color: !enabled ? "#b8c2d0" : (area.pressed ? ColorTheme.primaryPressed : ColorTheme.primary)
        Text { id: label; anchors.centerIn: parent; text: parent.text; color: "white"; font.pixelSize: 14 }
        MouseArea { id: area; anchors.fill: parent; onClicked: parent.clicked() }
    }

    RowLayout {
        id: bar
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 10
        Text {
            text: "服务状态:"
            font.pixelSize: 14
            color: ColorTheme.text
        }
        Text {
            objectName: "serviceStatus"
            text: view.serviceText
            font.pixelSize: 14
            color: view.serviceOk ? "#18a058" : ColorTheme.danger
        }
        Item { Layout.fillWidth: true }
        Action {
            objectName: "addFileButton"
            text: "添加文件"
            onClicked: {
                if (!FileUploadModule.fileReadPermission())
                    return
                fileDialog.open()
            }
        }
        Action {
            objectName: "uploadButton"
            text: FileUploadModule.running ? "准备上传" : "上传"
            enabled: !FileUploadModule.running && FileUploadModule.fileUploads.length > 0
            onClicked: FileUploadModule.beginUpload()
        }
        Action {
            text: "停止"
            enabled: FileUploadModule.running
            onClicked: FileUploadModule.endUpload()
        }
        CheckBox {
            objectName: "checkAll"
            text: "全选"
            tristate: true
            checkState: FileUploadModule.allChildrenChecked ? Qt.Checked
                        : FileUploadModule.anyChildChecked ? Qt.PartiallyChecked : Qt.Unchecked
            nextCheckState: function () { return checkState }
            onClicked: FileUploadModule.updateAllCheck()
        }
        Action {
            text: "删除"
            enabled: FileUploadModule.anyChildChecked
            onClicked: FileUploadModule.deleteSelectedFiles()
        }
    }

    ListView {
        id: list
        objectName: "uploadList"
        anchors.top: bar.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        clip: true
        spacing: 6
        model: FileUploadModule.fileUploads
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: entry
            readonly property var file: modelData
            width: list.width
            height: 64
            radius: 4
            color: file.isSelected ? "#e3efff" : "white"
            border.color: "#d0d7e2"
            // Progress of the last or running upload, drawn behind the texts.
            Rectangle {
                x: 1
                y: 1
                height: parent.height - 2
                radius: 3
                width: file.totalSize > 0 ? (parent.width - 2) * Math.min(1, file.currentPosition / file.totalSize) : 0
                color: file.uploadStatus < 0 ? "#fdecee" : "#eaf6ee"
                visible: file.currentPosition > 0 || file.isUploading
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 10
                CheckBox {
                    checked: file.isSelected
                    onClicked: FileUploadModule.changeItemCheck(index, checked)
                }
                Image {
                    source: "qrc:///App/Images/Coop/file.png"
                    sourceSize.width: 32
                    sourceSize.height: 32
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        textFormat: Text.StyledText
                        font.pixelSize: 14
                        color: ColorTheme.text
                        text: view.escaped(file.fileBaseName) + "<font color=\"#fc5531\">"
                              + view.escaped(file.fileCopy) + "</font>" + view.escaped(file.fileExt)
                    }
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideMiddle
                        font.pixelSize: 12
                        color: ColorTheme.textMuted
                        text: file.fileFullPath
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    Layout.preferredWidth: 80
                    horizontalAlignment: Text.AlignRight
                    font.pixelSize: 13
                    color: ColorTheme.text
                    text: view.sizeText(file.totalSize)
                }
                Text {
                    Layout.preferredWidth: 140
                    font.pixelSize: 13
                    color: ColorTheme.textMuted
                    text: file.uploadTime > 0 ? Qt.formatDateTime(new Date(file.uploadTime), "yyyy-MM-dd hh:mm:ss") : ""
                }
                Text {
                    Layout.preferredWidth: 80
                    font.pixelSize: 13
                    color: ColorTheme.text
                    text: file.identity !== 0 ? file.row + "行" + " " + file.column + " 列" : ""
                }
                Text {
                    objectName: "uploadStatusText"
                    Layout.preferredWidth: 72
                    font.pixelSize: 13
                    color: view.statusColor(file.uploadStatus, file.isUploading)
                    text: view.statusText(file.uploadStatus, file.isUploading)
                }
                Button {
                    text: "操作"
                    font.pixelSize: 13
                    onClicked: menu.popup()
                    Menu {
                        id: menu
                        MenuItem { text: "在文件夹中显示"; onTriggered: FileUploadModule.showFileInFolder(index) }
                        MenuItem { text: "重置"; enabled: !file.isUploading; onTriggered: FileUploadModule.resetFile(index) }
                        MenuItem { text: "删除"; onTriggered: FileUploadModule.deleteSingleFile(index) }
                    }
                }
            }
        }
    }

    // File names are user text: shown as plain text inside the coloured name line.
    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    UserFileDialog {
        id: fileDialog
        title: "选择文件"
        nameFilters: ["All files (*)"]
        selectMultiple: true
        onAccepted: {
            for (var i = 0; i < fileUrls.length; ++i)
                FileUploadModule.fileOpen(fileUrls[i].toString())
        }
    }
}
