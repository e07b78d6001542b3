import QtQuick 2.15
import QtQuick.Window 2.15
import QtMultimedia 5.15
import YUV420_Render 1.0

// The teacher's live video, full screen over everything while a stream plays on this seat. The
// pictures go from the module straight to the renderer, never through script; the sound plays
// through the module's player.
Window {
    id: view
    objectName: "videoLiveWindow"
    // The seat's live video module (VideoLivePresentModule).
    property var presenter: null
    // While the black screen is on it stays on top instead.
    property bool covered: false

    title: "网络影院"
    color: "black"
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    visible: presenter !== null && !covered
    visibility: visible ? Window.FullScreen : Window.Hidden
    // The whole screen also where no window manager applies the full-screen state.
    x: screen ? screen.virtualX : 0
    y: screen ? screen.virtualY : 0
    width: screen ? screen.width : 1280
    height: screen ? screen.height : 720

    YUV420_Render { id: render; objectName: "videoLiveRender" }
    onPresenterChanged: if (presenter) presenter.attachRender(render)

    VideoOutput {
        objectName: "videoLiveOutput"
        anchors.fill: parent
        source: render
        fillMode: VideoOutput.PreserveAspectFit
    }
    Text {
        anchors.centerIn: parent
        visible: !render.isRendered
        text: "正在接收老师播放的视频..."
        color: "#d0d4dc"
        font.pixelSize: 24
    }
}
