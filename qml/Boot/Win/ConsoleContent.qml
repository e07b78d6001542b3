import QtQuick 2.15
import MenuConsolePart 1.0
import MenuToolPart 1.0
import NoticeConsole_Floating 1.0
import "../../DrawExt/Button"
import "../../DrawExt/Notice"
import ColorTheme 1.0

// The console's content: the navigation column on the left or right edge and the eight pages
// beside it.
Rectangle {
    id: root
    color: ColorTheme.pageBackground

    readonly property var entries: ["白板", "视频", "摄像", "集控", "收集", "记录", "协作", "接收"]
    readonly property var icons: ["pen", "video", "camera", "grid", "inbox", "list", "people", "download"]
    // The whiteboard page once it was opened (it stays loaded), for the window's question about
    // unsaved ink; null before.
    readonly property var whiteboard: whiteboardPage.item

    Rectangle {
        id: nav
        objectName: "consoleNav"
        width: MenuConsolePart.navWidth
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        x: MenuConsolePart.navRight ? root.width - width : 0
        color: ColorTheme.navigation

        Column {
            anchors.top: parent.top
            anchors.topMargin: 8
            width: parent.width
            spacing: 2
            Repeater {
                model: root.entries.length
                delegate: Rectangle {
                    objectName: "consoleNav" + (index + 1)
                    width: nav.width
                    height: 58
                    readonly property bool current: MenuConsolePart.navNumber === index + 1
                    color: current ? ColorTheme.primary : (area.containsMouse ? ColorTheme.text : "transparent")
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        LineIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 18; height: 18
                                   name: root.icons[index]; color: "white" }
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: root.entries[index]
                               color: "white"; font.pixelSize: 12 }
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: MenuConsolePart.navNumber = index + 1
                    }
                }
            }
            Item { width: 1; height: 12 }
            IconButton {
                objectName: "toLauncherButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: nav.width
                height: 40
                icon: "home"
                tip: "启动面板"
                iconColor: "white"
                hoverColor: ColorTheme.text
                onClicked: MenuToolPart.toBoot()
            }
        }
    }

    Item {
        id: pages
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        x: MenuConsolePart.navRight ? 0 : nav.width
        width: root.width - nav.width

        ConsolePage { id: whiteboardPage; objectName: "consolePage1"; number: 1; keep: true
                      url: "qrc:///Whiteboard/Page/Whiteboard_Page.qml" }
        ConsolePage { objectName: "consolePage2"; number: 2; url: "qrc:///Video/Page/Video_Page.qml" }
        ConsolePage { objectName: "consolePage3"; number: 3; url: "qrc:///Video/Page/Camera_Page.qml" }
        Loader {
            objectName: "consolePage4"
            anchors.fill: parent
            visible: MenuConsolePart.navNumber === 4
            source: "qrc:///CentralControl/Page/SeatHost_Page.qml"
        }
        ConsolePage {
            id: collection
            objectName: "consolePage5"
            number: 5
            keep: true
            url: "qrc:///CentralControl/Page/FileCollection_Page.qml"
            Connections {
                target: collection.item
                ignoreUnknownSignals: true
                function onClosed() { collection.unload() }
            }
        }
        ConsolePage { objectName: "consolePage6"; number: 6; url: "qrc:///Record/Page/Record_Page.qml" }
        ConsolePage { objectName: "consolePage7"; number: 7; url: "qrc:///Coop/Page/CoopHome_Page.qml" }
        ConsolePage { objectName: "consolePage8"; number: 8; url: "qrc:///Coop/Page/FileRecieve_Page.qml" }

        Notification {
            id: notices
            objectName: "consoleNotices"
            backgroundColor: NoticeConsole_Floating.backgroundColor
        }
        Connections {
            target: NoticeConsole_Floating
            function onNotify(title, text, type, timeout) { notices.notify(title, text, type, timeout) }
        }
    }

    Repeater {
        model: 2
        delegate: IconButton {
            objectName: "navSideButton" + index
            width: 24
            height: 24
            iconSize: 12
            anchors.bottom: parent.bottom
            x: index === 0 ? 0 : root.width - width
            z: 10
            icon: "swap"
            tip: "切换导航位置"
            iconColor: ColorTheme.textMuted
            onClicked: MenuConsolePart.navRight = !MenuConsolePart.navRight
        }
    }

    Component.onCompleted: MenuConsolePart.initMenu(8)
}
