import QtQuick 2.15
import CoopTop_PageVModel 1.0
import SeatAgentService 1.0
import RcmdModule 1.0
import VoteResponseModule 1.0
import TrueOrFalseResponseModule 1.0
import ResponderResponseModule 1.0
import SignInResponseModule 1.0
import "../CoopTop"
import "../../DrawExt/Adorn"

// The seat's top layer over the console: the answering view of the running activity, the
// teacher's synchronised video, the remote power countdown, the teacher's shared screen and live
// video in full-screen windows of their own, the seat's own camera while the teacher watches it
// and, over everything, the black screen.
Item {
    id: top
    objectName: "coopTop"

    // Read by the console window, which drops its caption while the screen is black.
    readonly property bool blackScreen: SeatAgentService.blackScreen

    // The console window hands itself to the seat session, which moves and raises it for the
    // black screen.
    function configClientWindow(win) { SeatAgentService.configClientWindow(win) }

    CoopTop_PageVModel { id: vmodel }

    // A round's view opens with the round and stays with its result until the student closes it.
    component Slot: Item {
        id: slot
        property bool running: false
        property bool kept: false
        property url source
        readonly property bool shown: running || kept
        anchors.fill: parent
        visible: shown
        onRunningChanged: if (running) kept = true
        Loader {
            id: loader
            anchors.centerIn: parent
            active: slot.shown
            source: slot.source
        }
        Connections {
            target: loader.item
            ignoreUnknownSignals: true
            function onCloseRequested() { slot.kept = false }
        }
    }

    // The teacher's synchronised video, under the answering views: from the first state of a
    // video until it stops.
    OptionalSingleton { id: videoSync; name: "VideoSyncPresentModule" }
    Loader {
        id: videoSyncView
        objectName: "videoSyncSlot"
        anchors.fill: parent
        active: videoSync.instance !== null && videoSync.instance.identity !== 0
        source: "qrc:///Coop/CoopTop/VideoSync_View.qml"
        onLoaded: item.presenter = videoSync.instance
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        visible: vote.shown || trueOrFalse.shown || responder.shown || signIn.shown
        MouseArea { anchors.fill: parent }
    }
    Slot { id: vote; objectName: "voteSlot"; running: VoteResponseModule.started
           source: "qrc:///Coop/CoopTop/VoteResponse_View.qml" }
    Slot { id: trueOrFalse; objectName: "trueOrFalseSlot"; running: TrueOrFalseResponseModule.started
           source: "qrc:///Coop/CoopTop/TrueOrFalseResponse_View.qml" }
    Slot { id: responder; objectName: "responderSlot"; running: ResponderResponseModule.started
           source: "qrc:///Coop/CoopTop/ResponderResponse_View.qml" }
    Slot { id: signIn; objectName: "signInSlot"; running: SignInResponseModule.display
           onRunningChanged: if (!running) kept = false
           source: "qrc:///Coop/CoopTop/SignInResponse_View.qml" }

    // The shared screen opens with the share and closes with it.
    OptionalSingleton { id: sharePresent; name: "SharePresentModule" }
    Loader {
        id: shareView
        objectName: "shareSlot"
        active: sharePresent.instance !== null && sharePresent.instance.started
        source: "qrc:///Coop/CoopTop/ScreenShare_View.qml"
        onLoaded: {
            item.covered = Qt.binding(function() { return top.blackScreen })
            item.presenter = sharePresent.instance
        }
    }

    // The seat's own camera while the teacher watches it.
    OptionalSingleton { id: cameraSlave; name: "CameraSlaveModule" }
    Loader {
        id: cameraView
        objectName: "cameraMonitorSlot"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        active: cameraSlave.instance !== null && cameraSlave.instance.started
        source: "qrc:///Coop/CoopTop/CameraMonitor_View.qml"
        onLoaded: item.module = cameraSlave.instance
    }

    // The teacher's live video opens with each stream played on this seat and closes with it.
    OptionalSingleton { id: videoLive; name: "VideoLivePresentModule" }
    Loader {
        id: videoLiveView
        objectName: "videoLiveSlot"
        active: videoLive.instance !== null && videoLive.instance.displayed === true
        source: "qrc:///Coop/CoopTop/VideoLive_View.qml"
        onLoaded: {
            item.covered = Qt.binding(function() { return top.blackScreen })
            item.presenter = videoLive.instance
        }
    }

    Rectangle {
        objectName: "powerBox"
        anchors.centerIn: parent
        width: 300
        height: 60
        radius: 6
        color: "#24324a"
        visible: RcmdModule.state !== 0
        Text {
            anchors.centerIn: parent
            text: (RcmdModule.state === 1 ? "关机" : "重启") + " " + RcmdModule.remainSeconds
            color: "white"
            font.pixelSize: 22
        }
    }

    Rectangle {
        objectName: "blackCover"
        anchors.fill: parent
        color: "#404142"
        visible: top.blackScreen
        Text { anchors.centerIn: parent; text: "黑屏中..."; color: "white"; font.pixelSize: 30 }
        MouseArea { anchors.fill: parent; hoverEnabled: true }
    }
}
