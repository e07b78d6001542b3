import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import CoopTop_PageVModel 1.0
import SeatAgentService 1.0
import SeatLoginPart 1.0
import RcmdModule 1.0
import VoteResponseModule 1.0
import TrueOrFalseResponseModule 1.0
import ResponderResponseModule 1.0
import SignInResponseModule 1.0
import ColorTheme 1.0
import "../CoopTop"
import "../../DrawExt/Adorn"

// The seat's top layer over the console: the answering view of the running activity, the
// teacher's synchronised video, the remote power countdown, the teacher's shared screen and live
// video in full-screen windows of their own, the seat's own camera while the teacher watches it,
// the cue of a new announcement and, over everything, the black screen.
//
// The views lie in the window's overlay, over every dialog the console's pages open (theirs lie
// at z 0): the synchronised video at ActivityLayer, each activity's view above it, the newest on
// top; the power countdown above those and the black screen above all.
Item {
    id: top
    objectName: "coopTop"

    // Read by the console window, which drops its caption while the screen is black.
    readonly property bool blackScreen: SeatAgentService.blackScreen

    // The console window hands itself to the seat session, which moves and raises it for the
    // black screen.
    function configClientWindow(win) { SeatAgentService.configClientWindow(win) }

    CoopTop_PageVModel { id: vmodel }

    readonly property int activityLayer: 10
    // Counts the activities opened, so that the newest view lies over the older ones.
    property int opened: 0
    readonly property var slots: [vote, trueOrFalse, responder, signIn, cameraView]

    // A new activity: the kept results of finished ones close, its view goes over everything
    // else of the console and the console comes to the front of the seat's windows.
    function activityBegins(slot) {
        for (var i = 0; i < slots.length; ++i) {
            if (slots[i] !== slot && !slots[i].running)
                slots[i].kept = false
        }
        if (slot)
            slot.z = activityLayer + 1 + (++opened)
        var win = top.Window.window
        if (win) {
            win.raise()
            win.requestActivate()
        }
    }

    // The login ended (logged out, the class over, the link lost): no result stays.
    Connections {
        target: SeatAgentService
        function onActivitiesEnded() {
            for (var i = 0; i < top.slots.length; ++i)
                top.slots[i].kept = false
        }
    }

    // One activity's view: opens with the round and stays with its result until the student
    // closes it, another activity begins or the login ends.
    component Slot: Popup {
        id: slot
        property bool running: false
        property bool kept: false
        property url source
        property string name
        readonly property bool shown: running || kept
        parent: Overlay.overlay
        // By the loaded view's size, which follows its loading at once.
        x: parent ? Math.round((parent.width - loader.width) / 2) : 0
        y: parent ? Math.round((parent.height - loader.height) / 2) : 0
        z: top.activityLayer + 1
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}
        visible: shown
        Overlay.modal: Rectangle { color: "#66000000" }
        onRunningChanged: {
            if (running) {
                kept = true
                top.activityBegins(slot)
            }
        }
        // The view keeps its own size: the popup takes it from the loaded view.
        contentItem: Item {
            implicitWidth: loader.width
            implicitHeight: loader.height
            Loader {
                id: loader
                objectName: slot.name
                active: slot.shown
                source: slot.source
                Connections {
                    target: loader.item
                    ignoreUnknownSignals: true
                    function onCloseRequested() { slot.kept = false }
                }
            }
        }
    }

    // The teacher's synchronised video, under the answering views: from the first state of a
    // video until it stops.
    OptionalSingleton { id: videoSync; name: "VideoSyncPresentModule" }
    readonly property bool videoSyncOn: videoSync.instance !== null && videoSync.instance.identity !== 0
    onVideoSyncOnChanged: if (videoSyncOn) activityBegins(null)
    Popup {
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: top.activityLayer
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}
        visible: top.videoSyncOn
        contentItem: Loader {
            id: videoSyncView
            objectName: "videoSyncSlot"
            active: top.videoSyncOn
            source: "qrc:///Coop/CoopTop/VideoSync_View.qml"
            onLoaded: item.presenter = videoSync.instance
        }
    }

    Slot { id: vote; name: "voteSlot"; running: VoteResponseModule.started
           source: "qrc:///Coop/CoopTop/VoteResponse_View.qml" }
    Slot { id: trueOrFalse; name: "trueOrFalseSlot"; running: TrueOrFalseResponseModule.started
           source: "qrc:///Coop/CoopTop/TrueOrFalseResponse_View.qml" }
    Slot { id: responder; name: "responderSlot"; running: ResponderResponseModule.started
           source: "qrc:///Coop/CoopTop/ResponderResponse_View.qml" }
    Slot { id: signIn; name: "signInSlot"; running: SignInResponseModule.display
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

    // The seat's own camera while the teacher watches it, at the bottom right; the rest of the
    // console stays in reach.
    OptionalSingleton { id: cameraSlave; name: "CameraSlaveModule" }
    Popup {
        id: cameraView
        readonly property bool running: cameraSlave.instance !== null && cameraSlave.instance.started
        property bool kept: false
        parent: Overlay.overlay
        x: parent ? parent.width - cameraLoader.width - 16 : 0
        y: parent ? parent.height - cameraLoader.height - 16 : 0
        z: top.activityLayer + 1
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}
        visible: running
        onRunningChanged: if (running) top.activityBegins(cameraView)
        contentItem: Item {
            implicitWidth: cameraLoader.width
            implicitHeight: cameraLoader.height
            Loader {
                id: cameraLoader
                objectName: "cameraMonitorSlot"
                active: cameraView.running
                source: "qrc:///Coop/CoopTop/CameraMonitor_View.qml"
                onLoaded: item.module = cameraSlave.instance
            }
        }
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

    // A new announcement while the student is on another page than the home page (which opens it
    // by itself): a cue at the top that leads there.
    OptionalSingleton { id: consoleMenu; name: "MenuConsolePart" }
    readonly property int homePage: 7
    property bool announcementCue: false
    function homePageShown() { return consoleMenu.instance === null || consoleMenu.instance.navNumber === homePage }
    Connections {
        target: SeatLoginPart
        function onAnnouncementLatestChanged() {
            top.announcementCue = SeatLoginPart.announcementLatest && !top.homePageShown()
        }
    }
    Connections {
        target: consoleMenu.instance
        ignoreUnknownSignals: true
        function onNavNumberChanged() {
            if (top.homePageShown())
                top.announcementCue = false
        }
    }
    Popup {
        parent: Overlay.overlay
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: 12
        z: top.activityLayer - 1
        closePolicy: Popup.NoAutoClose
        padding: 0
        visible: top.announcementCue
        background: Item {}
        contentItem: Rectangle {
            objectName: "announcementCue"
            implicitWidth: cueRow.implicitWidth + 32
            implicitHeight: 48
            radius: 6
            color: "#fff4e0"
            border.color: "#f08a24"
            Row {
                id: cueRow
                anchors.centerIn: parent
                spacing: 14
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "老师发布了新公告"
                    color: ColorTheme.text
                    font.pixelSize: 15
                }
                Button {
                    objectName: "announcementCueOpen"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 34
                    text: "查看公告"
                    onClicked: {
                        top.announcementCue = false
                        consoleMenu.instance.navNumber = top.homePage
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "×"
                    font.pixelSize: 20
                    color: ColorTheme.textMuted
                    MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: top.announcementCue = false }
                }
            }
        }
    }

    Popup {
        parent: Overlay.overlay
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        z: 900
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}
        visible: RcmdModule.state !== 0
        contentItem: Rectangle {
            objectName: "powerBox"
            implicitWidth: 300
            implicitHeight: 60
            radius: 6
            color: "#24324a"
            Text {
                anchors.centerIn: parent
                text: (RcmdModule.state === 1 ? "关机" : "重启") + " " + RcmdModule.remainSeconds
                color: "white"
                font.pixelSize: 22
            }
        }
    }

    Popup {
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 1000
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}
        visible: top.blackScreen
        Overlay.modal: Item {}
        contentItem: Rectangle {
            objectName: "blackCover"
            color: "#404142"
            Text { anchors.centerIn: parent; text: "黑屏中..."; color: "white"; font.pixelSize: 30 }
            MouseArea { anchors.fill: parent; hoverEnabled: true }
        }
    }
}
