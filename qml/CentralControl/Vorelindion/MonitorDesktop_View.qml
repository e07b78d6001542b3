import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtMultimedia 5.15
import FramelessWindow 1.0
import YUV420_Render 1.0
import MonitorMasterModule 1.0
import MemberPart 1.0
import NoticeConsole_Floating 1.0
import ColorTheme 1.0

// One watched seat's desktop in a window of its own, opened and closed by MonitorMasterModule.
// The pictures go from the seat's tile straight to the renderer, never through script. With
// "允许控制" the teacher's pointer and keys over the picture go to the seat. Names come from the
// seats and are shown as plain text.
FramelessWindow {
    id: win
    objectName: "monitorDesktopWindow"
    property var seat: null
    readonly property var tile: seat ? seat.monitor : null
    readonly property int seatRow: seat ? seat.row : 0
    readonly property int seatColumn: seat ? seat.column : 0
    readonly property var m: MonitorMasterModule
    readonly property bool controlling: tile !== null && tile.controllable

    title: "远程桌面 " + (seat ? seat.name : "")
    headerHeight: 36
    resizable: true
    // The tools lie along the bottom edge: a drag never takes them off the screen.
    staysOnScreen: true
    width: 1024
    height: 680
    minimumWidth: 760
    minimumHeight: 480
    color: "#20242c"

    function setSeat(s) {
        seat = s
        if (s)
            MonitorMasterModule.attachRender(s.row, s.column, render)
    }
    function getSeatRow() { return seatRow }
    function getSeatColumn() { return seatColumn }
    function clearSeat() {
        seat = null
        render.clear()
    }
    function tell(text) {
        if (text !== "")
            NoticeConsole_Floating.notice("远程桌面", text, 2)
    }

    YUV420_Render { id: render; objectName: "monitorRender" }

    component Action: Button {
        height: 30
        font.pixelSize: 13
    }

    Item {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: win.headerHeight
        Text {
            objectName: "monitorTitle"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: win.title + (win.seat && !win.seat.online ? "  (离线)" : "")
            color: "white"
            font.pixelSize: 15
        }
    }

    Rectangle {
        id: screenArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: bar.top
        color: "black"

        VideoOutput {
            id: output
            objectName: "monitorOutput"
            anchors.fill: parent
            source: render
            fillMode: VideoOutput.PreserveAspectFit
        }
        Text {
            anchors.centerIn: parent
            visible: !render.isRendered
            text: "正在连接学生的桌面..."
            color: "#d0d4dc"
            font.pixelSize: 20
        }
        // The seat went away: its last picture stays, marked as old, and takes no control.
        Rectangle {
            objectName: "monitorOffline"
            anchors.fill: parent
            z: 1
            visible: win.seat !== null && !win.seat.online
            color: "#99000000"
            Text {
                anchors.centerIn: parent
                text: "学生已离线，画面停在离线之前"
                color: "white"
                font.pixelSize: 22
            }
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        }

        // The picture's own rectangle inside the output (the bars around it are not the seat's).
        Item {
            id: picture
            objectName: "monitorPicture"
            x: output.contentRect.x
            y: output.contentRect.y
            width: output.contentRect.width
            height: output.contentRect.height
            focus: true
            Keys.enabled: win.controlling
            Keys.onPressed: { win.seat.monitorKeyboard(event.key, event.modifiers, true); event.accepted = true }
            Keys.onReleased: { win.seat.monitorKeyboard(event.key, event.modifiers, false); event.accepted = true }

            MouseArea {
                objectName: "monitorControlArea"
                anchors.fill: parent
                enabled: win.controlling
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                function xRate(x) { return Math.max(0, Math.min(1, x / width)) }
                function yRate(y) { return Math.max(0, Math.min(1, y / height)) }
                onPositionChanged: win.seat.monitorMouseMove(xRate(mouse.x), yRate(mouse.y))
                onPressed: {
                    picture.forceActiveFocus()
                    win.seat.monitorMouseClick(xRate(mouse.x), yRate(mouse.y), mouse.button === Qt.LeftButton, true)
                }
                onReleased: win.seat.monitorMouseClick(xRate(mouse.x), yRate(mouse.y), mouse.button === Qt.LeftButton, false)
            }
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48
        color: "#2c313c"
        Row {
            anchors.centerIn: parent
            spacing: 8
            Action {
                objectName: "monitorListButton"
                text: "远程列表"
                onClicked: seatList.open()
            }
            Action {
                objectName: "monitorChooseShareButton"
                text: "选择分享"
                onClicked: { MonitorMasterModule.prepareShare(win.seatRow, win.seatColumn); shareDialog.open() }
            }
            Action {
                objectName: "monitorShareButton"
                text: win.tile && win.tile.status >= 2 ? "取消分享" : "分享"
                onClicked: MonitorMasterModule.changeShare(win.seatRow, win.seatColumn)
            }
            Action {
                objectName: "monitorControlButton"
                text: win.controlling ? "禁止控制" : "允许控制"
                highlighted: win.controlling
                onClicked: {
                    win.tile.controllable = !win.tile.controllable
                    if (win.tile.controllable)
                        picture.forceActiveFocus()
                }
            }
            Action {
                objectName: "monitorHideButton"
                text: "隐藏"
                // Only a shared desktop keeps streaming without its window, and one window stays.
                enabled: win.tile !== null && win.tile.status === 2 && win.m.displayedCount > 1
                onClicked: MonitorMasterModule.hide(win.seatRow, win.seatColumn)
            }
            Action {
                objectName: "monitorCloseButton"
                text: "关闭"
                onClicked: MonitorMasterModule.remove(win.seatRow, win.seatColumn)
            }
        }
    }

    // Every watched seat, in the order it was added: shown again, hidden or closed from here.
    Popup {
        id: seatList
        objectName: "monitorSeatList"
        x: 12
        y: bar.y - height - 6
        width: 380
        height: Math.min(win.height - 120, list.contentHeight + 24)
        padding: 12
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            spacing: 6
            model: win.m.monitorSeats
            delegate: Row {
                readonly property var entry: modelData
                readonly property bool hidden: entry.monitor.status === 3
                spacing: 8
                Text {
                    objectName: "monitorListName"
                    width: 160
                    height: 30
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: entry.name
                    color: ColorTheme.text
                    font.pixelSize: 13
                }
                Action {
                    objectName: "monitorListShow"
                    text: hidden ? "显示" : "隐藏"
                    enabled: hidden || (entry.monitor.status === 2 && win.m.displayedCount > 1)
                    onClicked: hidden ? win.tell(MonitorMasterModule.show(entry.row, entry.column))
                                      : MonitorMasterModule.hide(entry.row, entry.column)
                }
                Action {
                    objectName: "monitorListClose"
                    text: "关闭"
                    onClicked: MonitorMasterModule.remove(entry.row, entry.column)
                }
            }
        }
    }

    // The seats that present this desktop: every seat not watched itself; one that presents
    // another watched seat moves over to this one.
    Popup {
        id: shareDialog
        objectName: "monitorShareDialog"
        anchors.centerIn: parent
        width: 420
        height: Math.min(win.height - 80, 420)
        modal: true
        padding: 12
        onClosed: MonitorMasterModule.updateAllCheckStatus()
        Column {
            anchors.fill: parent
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: "分享 " + (win.seat ? win.seat.name : "") + " 的桌面给:"
                width: parent.width
                elide: Text.ElideRight
                font.pixelSize: 14
                color: ColorTheme.text
            }
            CheckBox {
                objectName: "monitorShareAll"
                text: "全选"
                checked: win.m.allChildrenChecked
                // The module holds the state: a click asks it and the box follows it again.
                onClicked: {
                    MonitorMasterModule.updateAllCheck(win.seatRow, win.seatColumn)
                    checked = Qt.binding(function() { return win.m.allChildrenChecked })
                }
            }
            ListView {
                width: parent.width
                height: parent.height - 140
                clip: true
                model: MemberPart.seats
                delegate: CheckBox {
                    // Null once the class ended and its seats are gone, before the window goes.
                    readonly property var entry: modelData
                    objectName: "monitorShareSeat"
                    visible: entry !== null && entry.monitor.status === 0
                    height: visible ? implicitHeight : 0
                    width: ListView.view.width
                    checked: entry !== null && entry.monitor.shareChecked
                    contentItem: Text {
                        leftPadding: 32
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: entry === null ? "" : entry.name + "  (" + entry.row + " 排 " + entry.column + " 列)"
                        color: ColorTheme.text
                        font.pixelSize: 13
                    }
                    onToggled: {
                        entry.monitor.shareChecked = checked
                        checked = Qt.binding(function() { return entry.monitor.shareChecked })
                        MonitorMasterModule.updateAllCheckStatus()
                    }
                }
            }
            Action {
                objectName: "monitorShareConfirm"
                text: "确定"
                onClicked: { MonitorMasterModule.completeShare(win.seatRow, win.seatColumn); shareDialog.close() }
            }
        }
    }
}
