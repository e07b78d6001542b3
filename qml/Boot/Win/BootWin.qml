import QtQuick 2.15
import QtQuick.Window 2.15
import FramelessWindow 1.0
import MenuToolPart 1.0
import MenuConsolePart 1.0
import NoticeBoot_Floating 1.0
import "../../DrawExt/Button"
import "../../DrawExt/Notice"
import ColorTheme 1.0
import ButtonExTheme 1.0

// The launcher: four tab pages (console panel, templates, tool box, mine) and the button that
// opens the console.
FramelessWindow {
    id: bootWin
    objectName: "bootWin"
    width: MenuToolPart.bootWidth
    height: MenuToolPart.bootHeight
    minimumWidth: MenuToolPart.bootWidth
    maximumWidth: MenuToolPart.bootWidth
    minimumHeight: MenuToolPart.bootHeight
    maximumHeight: MenuToolPart.bootHeight
    headerHeight: 30
    leftMargin: 10
    rightMargin: 80
    resizable: false
    showTaskbar: true
    title: "Vorkesta"
    color: ColorTheme.pageBackground

    readonly property var pageUrls: [
        "qrc:///CentralControl/Page/ConsolePanel_Page.qml",
        "qrc:///Activity/Page/TemplatePanel_Page.qml",
        "qrc:///ToolBox/Page/ToolBoxPanel_Page.qml",
        "qrc:///Mine/Page/MinePanel_Page.qml"
    ]

    Rectangle {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 30
        color: ColorTheme.primary

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: bootWin.title
            color: "white"
            font.pixelSize: 14
            font.bold: true
        }
        Row {
            anchors.right: parent.right
            anchors.top: parent.top
            IconButton { objectName: "bootMinimise"; icon: "min"; iconColor: "white"; hoverColor: "#33ffffff"
                         onClicked: bootWin.showMinimized() }
            IconButton { objectName: "bootClose"; icon: "close"; iconColor: "white"; hoverColor: ButtonExTheme.closeHover
                         onClicked: bootWin.close() }
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: tabs.top

        Repeater {
            model: 4
            delegate: Loader {
                id: page
                objectName: "bootPage" + (index + 1)
                anchors.fill: parent
                readonly property bool shown: MenuToolPart.bootMenuNumber === index + 1
                property bool requested: false
                visible: shown
                source: requested ? bootWin.pageUrls[index] : ""
                onShownChanged: if (shown) requested = true
                Component.onCompleted: if (shown) requested = true
            }
        }

        Notification {
            id: notices
            objectName: "bootNotices"
            backgroundColor: NoticeBoot_Floating.backgroundColor
        }
        Connections {
            target: NoticeBoot_Floating
            function onNotify(title, text, type, timeout) { notices.notify(title, text, type, timeout) }
        }
    }

    Rectangle {
        id: tabs
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64
        color: "white"

        Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: "#e3e7ee" }

        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    { "number": 1, "label": "控制台", "icon": "home" },
                    { "number": 2, "label": "模板", "icon": "list" },
                    { "number": 0, "label": "", "icon": "launch" },
                    { "number": 3, "label": "工具箱", "icon": "tools" },
                    { "number": 4, "label": "我的", "icon": "person" }
                ]
                delegate: Item {
                    width: tabs.width / 5
                    height: tabs.height
                    readonly property bool launcher: modelData.number === 0
                    readonly property bool current: MenuToolPart.bootMenuNumber === modelData.number

                    Rectangle {
                        visible: launcher
                        objectName: "launchButton"
                        anchors.centerIn: parent
                        width: 48
                        height: 48
                        radius: 24
                        color: launchArea.pressed ? ColorTheme.primaryPressed : ColorTheme.primary
                        LineIcon { anchors.centerIn: parent; width: 22; height: 22; name: "launch"; color: "white" }
                        MouseArea {
                            id: launchArea
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                MenuToolPart.toConsole()
                                MenuConsolePart.navNumber = MenuToolPart.launchNumber
                            }
                        }
                    }

                    Column {
                        visible: !launcher
                        anchors.centerIn: parent
                        spacing: 4
                        LineIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 20
                            height: 20
                            name: modelData.icon
                            color: current ? ColorTheme.primary : ColorTheme.textMuted
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.label
                            font.pixelSize: 12
                            color: current ? ColorTheme.primary : ColorTheme.textMuted
                        }
                    }
                    MouseArea {
                        visible: !launcher
                        anchors.fill: parent
                        onClicked: MenuToolPart.bootMenuNumber = modelData.number
                    }
                }
            }
        }
    }
}
