import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import FramelessWindow 1.0
import MenuToolPart 1.0
import NoticeConsole_Floating 1.0
import "../../DrawExt/Button"
import "../../DrawExt/Adorn"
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

    // Nothing made in the console is dropped without asking: unsaved whiteboard ink first, then a
    // running class or a seat login that closing would end. Every road to closing (the caption's
    // button, the window manager) comes through here.
    property bool closeConfirmed: false
    OptionalSingleton { id: centralSession; name: "SeatDispatchService" }
    OptionalSingleton { id: seatSession; name: "SeatAgentService" }
    readonly property var whiteboard: content.item ? content.item.whiteboard : null
    function whiteboardUnsaved() { return whiteboard !== null && whiteboard !== undefined && whiteboard.unsavedCount > 0 }
    function sessionQuestion() {
        if (centralSession.instance && centralSession.instance.started)
            return "正在上课，关闭控制台将结束本节课。确定下课并关闭吗？"
        if (seatSession.instance && seatSession.instance.isRunning)
            return "已登录课堂，关闭控制台将退出登录。确定关闭吗？"
        return ""
    }
    function closeAfterWhiteboard() {
        const question = sessionQuestion()
        if (question !== "") {
            sessionDialog.text = question
            sessionDialog.open()
            return
        }
        closeConfirmed = true
        consoleWin.close()
    }
    Connections {
        target: consoleWin
        function onClosing(close) {
            if (consoleWin.closeConfirmed)
                return
            if (consoleWin.whiteboardUnsaved()) {
                close.accepted = false
                unsavedDialog.open()
            } else if (consoleWin.sessionQuestion() !== "") {
                close.accepted = false
                consoleWin.closeAfterWhiteboard()
            }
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
            IconButton { objectName: "consoleMax"; icon: consoleWin.visibility === Window.Maximized ? "restore" : "max"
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

    Dialog {
        id: unsavedDialog
        objectName: "unsavedInkDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: "白板有未保存的内容"
        width: 460
        Label {
            width: unsavedDialog.availableWidth
            text: "白板上有 " + (consoleWin.whiteboard ? consoleWin.whiteboard.unsavedCount : 0) + " 页未保存，关闭前是否保存？"
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button { objectName: "unsavedSave"; text: "保存"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { objectName: "unsavedDiscard"; text: "不保存"; DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole }
            Button { objectName: "unsavedCancel"; text: "取消"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            onClicked: function(button) {
                unsavedDialog.close()
                if (button.objectName === "unsavedCancel")
                    return
                if (button.objectName === "unsavedSave" && consoleWin.whiteboard)
                    consoleWin.whiteboard.saveAll()
                consoleWin.closeAfterWhiteboard()
            }
        }
    }
    Dialog {
        id: sessionDialog
        objectName: "endSessionDialog"
        property string text: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: "确认关闭"
        width: 460
        Label { width: sessionDialog.availableWidth; text: sessionDialog.text; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { objectName: "endSessionConfirm"; text: "确定"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { objectName: "endSessionCancel"; text: "取消"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: {
            consoleWin.closeConfirmed = true
            consoleWin.close()
        }
    }
}
