import QtQuick 2.15
import QtQuick.Window 2.15
import FramelessWindow 1.0

// The full-screen window of a screen capture; the module sets imageId, its place and its size.
FramelessWindow {
    id: win
    objectName: "screenshotWin"
    title: "Vorelind_ScreenShot"
    property int imageId: 0
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "black"
    movable: false
    resizable: false
    headerHeight: 0
    showTaskbar: false

    Loader {
        anchors.fill: parent
        source: "../Page/ScreenShot_Page.qml"
    }
}
