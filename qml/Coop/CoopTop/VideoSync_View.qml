import QtQuick 2.15
import QtQuick.Controls 2.15
import QtMultimedia 5.15
import YUV420_Render 1.0

// The teacher's synchronised video on the seat, over the console while it runs: the seat's own
// copy of the distributed video, played in step with the teacher's. While the copy is still
// arriving it shows how much is here. The teacher drives the position and the volume; the only
// control here mutes or unmutes this seat.
Rectangle {
    id: view
    objectName: "videoSyncView"
    // The seat's VideoSyncPresentModule.
    property var presenter: null
    readonly property var player: presenter ? presenter.player : null
    color: "#101520"

    function timeText(ms) {
        var s = Math.floor(Math.max(0, ms) / 1000)
        var m = Math.floor(s / 60)
        s = s % 60
        return m + ":" + (s < 10 ? "0" : "") + s
    }

    YUV420_Render { id: render; objectName: "videoSyncRender" }
    onPresenterChanged: if (presenter) presenter.attachRender(render)

    VideoOutput {
        objectName: "videoSyncOutput"
        anchors.fill: parent
        anchors.bottomMargin: bar.height
        source: render
        fillMode: VideoOutput.PreserveAspectFit
        visible: presenter !== null && !presenter.waiting
    }

    // Waiting for the whole video, or for it to open.
    Column {
        objectName: "videoSyncWaiting"
        anchors.centerIn: parent
        spacing: 10
        visible: presenter !== null && presenter.waiting
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "等待同步影院视频..."
            color: "white"
            font.pixelSize: 22
        }
        Text {
            objectName: "videoSyncProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            text: presenter && presenter.stockCount > 0
                  ? "已接收 " + Math.floor(presenter.receivedCount * 100 / presenter.stockCount) + "% ("
                    + presenter.receivedCount + "/" + presenter.stockCount + ")"
                  : "视频文件尚未到达"
            color: "#d0d4dc"
            font.pixelSize: 16
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 56
        color: "#24324a"
        Text {
            objectName: "videoSyncName"
            x: 12
            width: 260
            anchors.verticalCenter: parent.verticalCenter
            text: presenter ? presenter.fileName : ""
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: "white"
            font.pixelSize: 14
        }
        Slider {
            objectName: "videoSyncPosition"
            x: 280
            width: Math.max(60, parent.width - x - volume.width - mute.width - time.width - 48)
            anchors.verticalCenter: parent.verticalCenter
            enabled: false
            from: 0
            to: player ? Math.max(1, player.totalTime) : 1
            value: player ? player.currentTime : 0
        }
        Text {
            id: time
            objectName: "videoSyncTime"
            anchors.right: volume.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: player ? view.timeText(player.currentTime) + " / " + view.timeText(player.totalTime) : ""
            color: "white"
            font.pixelSize: 13
        }
        Slider {
            id: volume
            objectName: "videoSyncVolume"
            anchors.right: mute.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 100
            enabled: false
            from: -96
            to: 0
            value: player ? player.volumeControl.volume : 0
        }
        Button {
            id: mute
            objectName: "videoSyncMute"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 36
            text: player && player.volumeControl.mute ? "取消静音" : "静音"
            onClicked: if (presenter) presenter.toggleMute()
        }
    }
}
