import QtQuick 2.15
import QtQuick.Window 2.15
import FramelessWindow 1.0
import PostilModule 1.0

// The transparent annotation window over the primary screen. While the pointer tool is chosen and
// no snip is shown, clicks pass through to the desktop.
FramelessWindow {
    id: win
    objectName: "postilWin"
    title: "Vorelind_Postil"
    color: "#00000000"
    showTaskbar: false
    resizable: false
    movable: false
    headerHeight: 0
    readonly property bool passThrough: PostilModule.mousePicked && PostilModule.imageKey === 0
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool
           | (passThrough ? Qt.WindowTransparentForInput : 0)

    Loader {
        anchors.fill: parent
        source: "../Page/Postil_Page.qml"
    }
}
