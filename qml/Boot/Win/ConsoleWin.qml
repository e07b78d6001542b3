import QtQuick 2.15
import QtQuick.Window 2.15
import FramelessWindow 1.0
import MenuToolPart 1.0
import NoticeConsole_Floating 1.0
import "../../DrawExt/Button"
import ColorTheme 1.0
import ButtonExTheme 1.0

// The console window: a head with the window buttons, the console content below it and the seat's
// top layer over both.
FramelessWindow {
    id: consoleWin
    objectName: "consoleWin"
    width: 1280
    height: 720
    minimumWidth: 1280
    minimumHeight: 720
    // The seat's top layer reports the black screen; the caption goes while it is on.
    property bool seatBlackScreen: coopTop.item ? coopTop.item.blackScreen === true : false
    headerHeight: seatBlackScreen ? 0 : MenuToolPart.consoleHeaderHeight
    leftMargin: 10
    rightMargin: 120
    resizable: true
    showTaskbar: true
    title: "Vorkesta"
    color: ColorTheme.pageBackground

    property int closeClicks: 0

    function toggleMax() {
        if (visibility === Window.Maximized || visibility === Window.FullScreen) {
            showNormal()
            toCenter()
        } else {
            showMaximized()
        }
    }

    // Closing needs a second click within two seconds, so that a stray click ends no session.
    function requestClose() {
        if (closeClicks === 0) {
            NoticeConsole_Floating.notice("提醒", "点击两次退出", 3)
            closeTimer.start()
            closeClicks += 1
        } else {
            consoleWin.close()
        }
    }

    Timer {
        id: closeTimer
        interval: 2000
        repeat: false
        onTriggered: consoleWin.closeClicks = 0
    }

    Rectangle {
        id: head
        objectName: "consoleHead"
        visible: consoleWin.headerHeight !== 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? consoleWin.headerHeight : 0
        color: ColorTheme.primary

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: consoleWin.title
            color: "white"
            font.pixelSize: 14
            font.bold: true
        }
        Row {
            anchors.right: parent.right
            anchors.top: parent.top
            IconButton { icon: "min"; iconColor: "white"; hoverColor: "#33ffffff"; height: head.height
                         onClicked: consoleWin.showMinimized() }
            IconButton { icon: consoleWin.visibility === Window.Maximized ? "restore" : "max"
                         iconColor: "white"; hoverColor: "#33ffffff"; height: head.height
                         onClicked: consoleWin.toggleMax() }
            IconButton { objectName: "consoleClose"; icon: "close"; iconColor: "white"; hoverColor: ButtonExTheme.closeHover
                         height: head.height; onClicked: consoleWin.requestClose() }
        }
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: parent.bottom

        Loader {
            id: content
            objectName: "consoleContent"
            anchors.fill: parent
            source: "./ConsoleContent.qml"
        }
        Loader {
            id: coopTop
            anchors.fill: parent
            source: "qrc:///Coop/Page/CoopTop_Page.qml"
            // Once both exist, the window hands itself to the seat session for the black screen.
            onLoaded: if (item.configClientWindow) item.configClientWindow(consoleWin)
        }
    }
}
