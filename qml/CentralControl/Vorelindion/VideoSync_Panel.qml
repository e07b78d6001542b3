import QtQuick 2.15
import QtQuick.Controls 2.15
import QtMultimedia 5.15
import YUV420_Render 1.0
import ColorTheme 1.0

// The synchronised video on the distribution page: the central's own player with play, pause,
// seek, mute and volume; every change reaches the seats that hold the video. Closing it ends the
// synchronised video on every seat.
Rectangle {
    id: panel
    objectName: "videoSyncPanel"
    // The central's VideoSyncPart.
    property var part: null
    readonly property var player: part ? part.player : null
    color: "#1b2230"

    function timeText(ms) {
        var s = Math.floor(Math.max(0, ms) / 1000)
        var m = Math.floor(s / 60)
        s = s % 60
        return m + ":" + (s < 10 ? "0" : "") + s
    }

    YUV420_Render { id: render; objectName: "videoSyncRender" }
    onPartChanged: if (part) part.attachRender(render)
    Component.onCompleted: if (part) part.attachRender(render)

    Text {
        x: 12
        y: 8
        text: "同步影院"
        color: "white"
        font.pixelSize: 16
        font.bold: true
    }
    VideoOutput {
        objectName: "videoSyncOutput"
        anchors.fill: parent
        anchors.topMargin: 34
        anchors.bottomMargin: bar.height
        source: render
        fillMode: VideoOutput.PreserveAspectFit
    }
    Text {
        anchors.centerIn: parent
        visible: !render.isRendered
        text: !!player && player.opened ? "" : "正在打开视频..."
        color: "#d0d4dc"
        font.pixelSize: 18
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: controls.height + 16
        color: "#24324a"

        Column {
            id: controls
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 6
            Slider {
                id: seekSlider
                objectName: "videoSyncSeek"
                width: parent.width
                height: 28
                from: 0
                to: !!player ? Math.max(1, player.totalTime) : 1
                enabled: !!player && player.opened && player.totalTime > 0
                // Follows the player until the teacher drags it.
                value: pressed ? value : (!!player ? player.currentTime : 0)
                onMoved: if (part) part.trySeek(Math.round(value))
            }
            // Wraps onto a second line in a narrow page.
            Flow {
                width: parent.width
                spacing: 8
                Button {
                    objectName: "videoSyncPlay"
                    height: 34
                    text: !!player && player.isPlaying && !player.paused ? "暂停" : "播放"
                    enabled: !!player && player.opened
                    onClicked: {
                        if (player.isPlaying && !player.paused)
                            part.pause()
                        else
                            part.play()
                    }
                }
                Button {
                    objectName: "videoSyncStop"
                    height: 34
                    text: "结束同步"
                    onClicked: part.stop()
                }
                Button {
                    objectName: "videoSyncMute"
                    height: 34
                    text: !!player && player.volumeControl.mute ? "取消静音" : "静音"
                    enabled: !!player
                    onClicked: part.tryMute(!player.volumeControl.mute)
                }
                Slider {
                    objectName: "videoSyncVolume"
                    width: 120
                    height: 34
                    from: -60
                    to: 0
                    enabled: !!player
                    value: !!player ? Math.max(-60, player.volumeControl.volume) : 0
                    onMoved: part.tryVolume(value <= -60 ? -96 : value)
                }
                Text {
                    objectName: "videoSyncTime"
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    text: !!player ? panel.timeText(player.currentTime) + " / " + panel.timeText(player.totalTime) : ""
                    color: "white"
                    font.pixelSize: 13
                }
            }
        }
    }
}
