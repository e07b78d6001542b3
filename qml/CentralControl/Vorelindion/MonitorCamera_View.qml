import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtMultimedia 5.15
import FramelessWindow 1.0
import YUV420_Render 1.0
import CameraMasterModule 1.0
import MemberPart 1.0
import ColorTheme 1.0

// One watched seat's camera on the teacher's PC: the seat's picture, the focus area the teacher
// pressed, and the tool bar of the watch (the list of watched seats, the camera chooser, the
// camera query, focus, sharing with other seats). Seat and camera names are shown as plain text.
FramelessWindow {
    id: win
    objectName: "monitorCameraWindow"
    // The watched seat (CentralSeat_VModel), set by the module.
    property var seat: null
    readonly property var tile: seat ? seat.monitorCamera : null

    function setSeat(value) {
        seat = value
        if (tile)
            tile.attachRender(render)
    }
    function clearSeat() {
        if (tile)
            tile.attachRender(null)
        seat = null
    }
    function getSeatRow() { return seat ? seat.row : 0 }
    function getSeatColumn() { return seat ? seat.column : 0 }

    title: "摄像头 " + (seat ? seat.row + "-" + seat.column + " " + seat.name : "")
    headerHeight: 34
    resizable: true
    showTaskbar: true
    staysOnScreen: true
    // Two fit side by side on a screen 1920 pixels wide.
    minimumWidth: 900
    minimumHeight: 560
    width: 940
    height: 600
    color: "#202226"

    YUV420_Render { id: render; objectName: "cameraRender" }
    Connections {
        target: win.tile
        function onCameraOpened() { render.clear() }
    }

    // Refusals and results of the tool bar.
    function tell(text) {
        noticeText.text = text
        notice.visible = text !== ""
        noticeTimer.restart()
    }

    // The caption: the seat, and "关闭" at the right end.
    Rectangle {
        id: header
        objectName: "cameraCaption"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: win.headerHeight
        color: "#2d3036"

        Text {
            id: caption
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: closeButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: win.title + (win.seat && !win.seat.online ? "  (离线)" : "")
            color: "white"
            font.pixelSize: 14
        }
        Button {
            id: closeButton
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            text: "关闭"
            onClicked: win.close()
        }
    }

    // The tools of the watch, on a bar of their own under the caption.
    Rectangle {
        id: toolBar
        objectName: "cameraToolBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        height: 44
        color: "#2d3036"

        Row {
            id: tools
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Button {
                objectName: "monitorListButton"
                text: "监控列表"
                onClicked: seatList.open()
            }
            ComboBox {
                id: chooser
                objectName: "cameraChooser"
                width: 220
                model: win.tile ? win.tile.cameras : []
                textRole: "displayName"
                currentIndex: win.tile ? win.tile.cameraIndex : -1
                displayText: currentIndex >= 0 && win.tile && currentIndex < win.tile.cameras.length
                             ? win.tile.cameras[currentIndex].displayName : "无摄像头"
                delegate: ItemDelegate {
                    objectName: "cameraChoice" + index
                    width: chooser.width
                    contentItem: Text { text: modelData.displayName; textFormat: Text.PlainText; elide: Text.ElideRight }
                }
                contentItem: Text {
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: chooser.displayText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                onActivated: {
                    win.tile.cameraIndex = index
                    win.tell(CameraMasterModule.start(win.seat.row, win.seat.column))
                }
            }
            Button {
                objectName: "queryButton"
                text: "查询"
                enabled: win.tile !== null && win.tile.cameraQueryCompleted
                onClicked: CameraMasterModule.query(win.seat.row, win.seat.column)
            }
            Button {
                objectName: "focusButton"
                text: win.tile && win.tile.focusable ? "禁止对焦" : "允许对焦"
                onClicked: win.tile.focusable = !win.tile.focusable
            }
            Button {
                objectName: "shareButton"
                text: win.tile && win.tile.status >= 2 ? "取消分享" : "分享"
                onClicked: CameraMasterModule.changeShare(win.seat.row, win.seat.column)
            }
            Button {
                objectName: "chooseShareButton"
                text: "选择分享"
                onClicked: {
                    CameraMasterModule.prepareShare(win.seat.row, win.seat.column)
                    CameraMasterModule.updateAllCheckStatus()
                    shareChoice.open()
                }
            }
        }
    }

    VideoOutput {
        id: output
        objectName: "cameraOutput"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolBar.bottom
        anchors.bottom: parent.bottom
        source: render
        fillMode: VideoOutput.PreserveAspectFit
        // Where the picture lies inside the output (it keeps its shape, centred).
        readonly property real pictureScale: render.width > 0 && render.height > 0
                                             ? Math.min(width / render.width, height / render.height) : 0
        readonly property real pictureX: (width - render.width * pictureScale) / 2
        readonly property real pictureY: (height - render.height * pictureScale) / 2

        Text {
            anchors.centerIn: parent
            visible: !render.isRendered
            text: "正在接收摄像头画面..."
            color: "#d0d4dc"
            font.pixelSize: 20
        }
        // The seat went away: its last picture stays, marked as old, and takes no focus presses.
        Rectangle {
            objectName: "cameraOffline"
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
        // The focus area, from camera pixels to the shown picture.
        Rectangle {
            objectName: "focusArea"
            readonly property real scale: output.pictureScale
            visible: win.tile !== null && win.tile.focusable && win.tile.focusWidth > 0 && scale > 0
            x: output.pictureX + (win.tile ? win.tile.focusX : 0) * scale
            y: output.pictureY + (win.tile ? win.tile.focusY : 0) * scale
            width: (win.tile ? win.tile.focusWidth : 0) * scale
            height: (win.tile ? win.tile.focusHeight : 0) * scale
            color: "transparent"
            border.color: "#35d07f"
            border.width: 2
        }
        MouseArea {
            objectName: "focusMouse"
            anchors.fill: parent
            enabled: win.tile !== null && win.tile.focusable
            onPressed: win.seat.focusBegin(mouse.x - output.pictureX, mouse.y - output.pictureY,
                                           output.width, output.height)
            onReleased: win.seat.focusEnd()
        }
    }

    Rectangle {
        id: notice
        objectName: "cameraNotice"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: toolBar.bottom
        anchors.topMargin: 12
        width: noticeText.implicitWidth + 32
        height: 36
        radius: 4
        color: "#cc000000"
        Text { id: noticeText; anchors.centerIn: parent; color: "white"; font.pixelSize: 14; textFormat: Text.PlainText }
        Timer { id: noticeTimer; interval: 3000; onTriggered: notice.visible = false }
    }

    // The watched seats, with their state and the buttons to show, hide and close each.
    Popup {
        id: seatList
        objectName: "monitorList"
        x: 12
        y: toolBar.y + toolBar.height
        width: 360
        height: Math.min(win.height - toolBar.y - toolBar.height - 12, 60 + 44 * CameraMasterModule.monitorSeats.length)
        ListView {
            anchors.fill: parent
            clip: true
            model: CameraMasterModule.monitorSeats
            delegate: Row {
                spacing: 6
                height: 44
                Text {
                    width: 150
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: modelData.row + "-" + modelData.column + " " + modelData.name
                          + (modelData.monitorCamera.status === 3 ? " (隐藏)" : "")
                }
                Button {
                    text: modelData.monitorCamera.status === 3 ? "显示" : "隐藏"
                    onClicked: {
                        if (modelData.monitorCamera.status === 3)
                            win.tell(CameraMasterModule.show(modelData.row, modelData.column))
                        else
                            CameraMasterModule.hide(modelData.row, modelData.column)
                    }
                }
                Button {
                    text: "关闭"
                    onClicked: CameraMasterModule.remove(modelData.row, modelData.column)
                }
            }
        }
    }

    // The idle seats that may present this seat's camera, each with its tick.
    Popup {
        id: shareChoice
        objectName: "shareChoice"
        anchors.centerIn: parent
        width: 520
        height: 380
        modal: true
        Column {
            anchors.fill: parent
            spacing: 8
            Flow {
                width: parent.width
                height: parent.height - 52
                spacing: 6
                Repeater {
                    model: MemberPart.seats
                    delegate: CheckBox {
                        visible: modelData.monitorCamera.status === 0
                        text: modelData.row + "-" + modelData.column
                        checked: modelData.monitorCamera.shareChecked
                        onToggled: {
                            modelData.monitorCamera.shareChecked = checked
                            CameraMasterModule.updateAllCheckStatus()
                        }
                    }
                }
            }
            Row {
                spacing: 8
                CheckBox {
                    objectName: "allSeatsBox"
                    text: "全选"
                    checked: CameraMasterModule.allChildrenChecked
                    onToggled: CameraMasterModule.updateAllCheck(win.seat.row, win.seat.column)
                }
                Button {
                    objectName: "confirmShareButton"
                    text: "确定"
                    onClicked: {
                        CameraMasterModule.completeShare(win.seat.row, win.seat.column)
                        shareChoice.close()
                    }
                }
            }
        }
    }
}
