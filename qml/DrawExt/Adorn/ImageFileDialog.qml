import QtQuick 2.15
import QtQuick.Dialogs 1.3

// The file dialog of the picture viewer, created only when the user asks for it.
UserFileDialog {
    id: dialog
    signal chosen(string path)
    signal dismissed()
    title: "选择文件"
    nameFilters: ["Image files (*.png *.jpg *.bmp)", "All files (*)"]
    selectMultiple: false
    Component.onCompleted: open()
    onAccepted: chosen(fileUrl.toString())
    onRejected: dismissed()
}
