import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.15
import QtMultimedia 5.15
import Video_PageVModel 1.0
import VideoLiveModule 1.0
import MemberPart 1.0
import SeatDispatchService 1.0
import YUV420_Render 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The teacher's video page: plays a local file (or a network stream) on the page; with the
// network cinema ("网络影院") started, the file it opens is played on the ticked seats as well.
Rectangle {
    id: page
    objectName: "videoPage"
    color: ColorTheme.pageBackground

    Video_PageVModel { id: vmodel }
    readonly property var player: vmodel.player
    readonly property bool live: VideoLiveModule.started
    // What keeps the cinema from starting (no class, or another activity holding it): the greyed
    // button's tool tip. Empty while it can start or runs.
    readonly property string cinemaHeldBy: !live && !SeatDispatchService.started ? "未上课" : VideoLiveModule.heldBy

    Component.onCompleted: {
        vmodel.componentLoad()
        vmodel.attachRender(render)
    }

    // The file chooser's choice, and what tests call in its place.
    function openPath(path) { vmodel.fileOpen(path) }
    // The chooser opens in the user's videos (or home) folder the first time, where it was left
    // after that.
    function chooseFile() { fileDialog.open() }
    function timeText(ms) {
        var s = Math.max(0, Math.floor(ms / 1000))
        var m = Math.floor(s / 60)
        s = s % 60
        return (m < 10 ? "0" : "") + m + ":" + (s < 10 ? "0" : "") + s
    }
    // The cinema's button: starts the activity (once) and lets the teacher choose the seats.
    function cinema() {
        if (!VideoLiveModule.started)
            VideoLiveModule.begin()
        if (VideoLiveModule.started) {
            VideoLiveModule.seatCheckPrepare()
            seatDialog.open()
        }
    }

    component Action: Rectangle {
        property string text: ""
        property color tint: ColorTheme.primary
        signal clicked()
        implicitWidth: Math.max(72, label.implicitWidth + 24)
        implicitHeight: 30
        radius: 4
        opacity: enabled ? 1 : 0.5
        color: tint
        Text { id: label; anchors.centerIn: parent; text: parent.text; color: "white"; font.pixelSize: 13 }
        MouseArea { anchors.fill: parent; enabled: parent.enabled; onClicked: parent.clicked() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            objectName: "videoToolbar"
            Layout.fillWidth: true
            spacing: 8
            Action { objectName: "videoOpenButton"; text: "打开文件"; onClicked: page.chooseFile() }
            HeldTip {
                objectName: "videoCinemaHold"
                reason: page.cinemaHeldBy
                Action {
                    objectName: "videoCinemaButton"
                    anchors.fill: parent
                    text: "网络影院"
                    tint: page.live ? "#43a047" : ColorTheme.primary
                    enabled: page.cinemaHeldBy === ""
                    onClicked: page.cinema()
                }
            }
            Action {
                objectName: "videoCinemaEnd"
                text: "结束影院"
                tint: "#ef5457"
                visible: page.live
                onClicked: VideoLiveModule.end()
            }
            Text {
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                color: ColorTheme.textMuted
                font.pixelSize: 13
                textFormat: Text.PlainText
                text: page.player && page.player.fileUri !== "" ? page.player.fileUri
                                                                 : (page.live ? "网络影院进行中：打开文件即向所选座位播放" : "")
            }
        }

        Rectangle {
            objectName: "videoScreen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "black"
            YUV420_Render { id: render; objectName: "videoRender" }
            VideoOutput {
                objectName: "videoOutput"
                anchors.fill: parent
                source: render
                fillMode: VideoOutput.PreserveAspectFit
            }
            Text {
                anchors.centerIn: parent
                visible: !(page.player && page.player.opened)
                text: "未打开视频"
                color: "#d0d4dc"
                font.pixelSize: 18
            }
        }

        RowLayout {
            objectName: "videoControls"
            Layout.fillWidth: true
            spacing: 8
            Action {
                objectName: "videoPlayButton"
                text: page.player && page.player.isPlaying && !page.player.paused ? "暂停" : "播放"
                onClicked: text === "暂停" ? vmodel.pause() : vmodel.play()
            }
            Action { objectName: "videoStopButton"; text: "停止"; tint: "#8a94a6"; onClicked: vmodel.stop() }
            Text {
                objectName: "videoTime"
                color: ColorTheme.text
                font.pixelSize: 13
                text: page.timeText(page.player ? page.player.currentTime : 0) + " / "
                      + page.timeText(page.player ? page.player.totalTime : 0)
            }
            Slider {
                objectName: "videoSeek"
                Layout.fillWidth: true
                Layout.minimumWidth: 80
                from: 0
                to: page.player ? Math.max(1, page.player.totalTime) : 1
                enabled: page.player && page.player.opened && page.player.totalTime > 0
                value: pressed ? value : (page.player ? page.player.currentTime : 0)
                onMoved: vmodel.trySeek(Math.round(value))
            }
            Action {
                objectName: "videoMuteButton"
                readonly property bool muted: page.player && page.player.volumeControl ? page.player.volumeControl.mute : false
                text: muted ? "取消静音" : "静音"
                tint: "#8a94a6"
                onClicked: vmodel.tryMute(!muted)
            }
            Slider {
                objectName: "videoVolume"
                Layout.preferredWidth: 110
                from: -48
                to: 0
                value: page.player && page.player.volumeControl ? Math.max(from, page.player.volumeControl.volume) : 0
                onMoved: vmodel.tryVolume(value <= from ? -96 : value)
            }
        }
    }

    UserFileDialog {
        id: fileDialog
        objectName: "videoFileDialog"
        startFolder: vmodel.mediaFolder
        title: "选择视频"
        nameFilters: vmodel.nameFilters
        selectMultiple: false
        onAccepted: page.openPath(fileUrl.toString())
    }

    // The network cinema's seat choice: every seat of the class with its tick.
    Popup {
        id: seatDialog
        objectName: "videoSeatDialog"
        modal: true
        anchors.centerIn: parent
        width: Math.min(page.width - 40, 520)
        height: Math.min(page.height - 40, 420)
        padding: 12
        background: Rectangle { color: "white"; radius: 6; border.color: "#c5cbd6" }
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            Text { text: "网络影院"; font.pixelSize: 16; font.bold: true; color: ColorTheme.text }
            CheckBox {
                objectName: "videoSeatAll"
                text: "全选"
                checked: VideoLiveModule.allChildrenChecked
                onClicked: VideoLiveModule.updateAllCheck()
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                Flow {
                    width: seatDialog.availableWidth
                    spacing: 6
                    Repeater {
                        objectName: "videoSeats"
                        model: MemberPart.seats
                        delegate: CheckBox {
                            id: seatBox
                            objectName: "videoSeat_" + modelData.row + "_" + modelData.column
                            width: 150
                            text: (modelData.name !== "" ? modelData.name : (modelData.row + "-" + modelData.column))
                            // The seat's name as its characters: a check box draws its text as markup.
                            contentItem: Text {
                                leftPadding: seatBox.indicator.width + seatBox.spacing
                                verticalAlignment: Text.AlignVCenter
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                text: seatBox.text
                                font: seatBox.font
                                color: ColorTheme.text
                            }
                            checked: modelData.videoStreamChecked
                            onClicked: {
                                modelData.videoStreamChecked = checked
                                VideoLiveModule.updateAllCheckStatus()
                            }
                        }
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Action { objectName: "videoSeatCancel"; text: "取消"; tint: "#8a94a6"; onClicked: seatDialog.close() }
                Action {
                    objectName: "videoSeatConfirm"
                    text: "确定"
                    onClicked: {
                        VideoLiveModule.seatCheckCompleted()
                        seatDialog.close()
                    }
                }
            }
        }
    }
}
