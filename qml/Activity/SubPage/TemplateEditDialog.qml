import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Dialogs 1.3
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The modal dialog the three template editors share: name, rank, title and picture; `extra`
// takes what an editor adds below them. The fields are written to the editor when their editing
// finishes; "确定" saves without checking them.
Popup {
    id: dialog
    property var editor
    property string kindWord
    default property alias extra: extraColumn.data
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width - 20 : 320
    height: Math.min(parent ? parent.height - 20 : 600, content.implicitHeight + 40)
    modal: true
    closePolicy: Popup.CloseOnEscape
    onOpened: editor.onOpened()

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight
        clip: true
        ColumnLayout {
            id: content
            width: parent.width
            spacing: 6

            Label {
                text: (dialog.editor && dialog.editor.isEdit ? "编辑" : "添加") + dialog.kindWord
                font.bold: true
                font.pixelSize: 15
                color: ColorTheme.text
            }
            Label { text: "名称" }
            TextField {
                Layout.fillWidth: true
                text: dialog.editor ? dialog.editor.name : ""
                onEditingFinished: dialog.editor.name = text
            }
            Label { text: "排序" }
            TextField {
                Layout.fillWidth: true
                text: dialog.editor ? dialog.editor.rank : ""
                validator: IntValidator {}
                onEditingFinished: dialog.editor.rank = parseInt(text || "0")
            }
            Label { text: "标题" }
            TextField {
                Layout.fillWidth: true
                text: dialog.editor ? dialog.editor.title : ""
                onEditingFinished: dialog.editor.title = text
            }
            Label { text: "图片" }
            Image {
                Layout.preferredWidth: 120
                Layout.preferredHeight: 80
                fillMode: Image.PreserveAspectFit
                visible: dialog.editor && dialog.editor.imageData !== ""
                source: visible ? "image://base64Image/" + dialog.editor.imageData : ""
                cache: false
            }
            RowLayout {
                Button { Layout.fillWidth: true; text: "自定义图片"; onClicked: pictureDialog.open() }
                Button { Layout.fillWidth: true; text: "清除自定义"; onClicked: dialog.editor.clearImage() }
            }
            ColumnLayout {
                id: extraColumn
                Layout.fillWidth: true
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { text: "取消"; onClicked: dialog.close() }
                Button {
                    text: "确定"
                    highlighted: true
                    onClicked: {
                        // A field still being edited is written before the save.
                        dialog.forceActiveFocus()
                        dialog.editor.save()
                        dialog.confirmed()
                        dialog.close()
                    }
                }
            }
        }
    }

    UserFileDialog {
        id: pictureDialog
        title: "选择图片"
        nameFilters: ["Image files (*.png *.jpg *.ico)", "All files (*)"]
        selectMultiple: false
        onAccepted: dialog.editor.selectImage(fileUrl.toString())
    }
}
