import QtQuick 2.15
import QtQuick.Window 2.15
import FramelessWindow 1.0

// A floating pasted picture; the module sets imageId, its place and its size.
FramelessWindow {
    id: win
    objectName: "pasteWin"
    title: "Vorelind_Paste"
    property int imageId: 0
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool
    color: "transparent"
    movable: false
    resizable: false
    headerHeight: 0
    showTaskbar: false

    Loader {
        anchors.fill: parent
        source: "../Page/Paste_Page.qml"
    }
}
