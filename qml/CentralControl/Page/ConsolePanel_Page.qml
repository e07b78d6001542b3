import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import ConsolePanel_PageVModel 1.0
import MenuToolPart 1.0
import MenuConsolePart 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The launcher's first tab: screen tools, the console pages (and which opens at launch), the
// class activities, and while an activity is on, that activity's view.
Item {
    id: page
    objectName: "consolePanelPage"
    property bool launchEditing: false

    ConsolePanel_PageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    // Services of the screen tools and the class session; a build without them leaves their
    // buttons disabled.
    OptionalSingleton { id: screenShot; name: "ScreenShotModule" }
    OptionalSingleton { id: postil; name: "PostilModule" }
    OptionalSingleton { id: dispatch; name: "SeatDispatchService" }
    OptionalSingleton { id: responder; name: "ResponderModule" }
    OptionalSingleton { id: vote; name: "VoteModule" }
    OptionalSingleton { id: trueOrFalse; name: "TrueOrFalseModule" }
    OptionalSingleton { id: shareDesktop; name: "ShareDesktopModule" }
    OptionalSingleton { id: fileDistribute; name: "FileDistributeModule" }
    OptionalSingleton { id: signIn; name: "SignInModule" }

    readonly property bool sessionRunning: dispatch.instance !== null && dispatch.instance.started
    readonly property bool responderOn: responder.instance !== null && responder.instance.started
    readonly property bool voteOn: vote.instance !== null && vote.instance.inited
    readonly property bool trueOrFalseOn: trueOrFalse.instance !== null && trueOrFalse.instance.inited
    readonly property bool shareOn: shareDesktop.instance !== null && shareDesktop.instance.started
    // What keeps an activity of the class from starting (no class, or another activity such as a
    // vote or an open distribution holding it): the greyed button's tool tip. Empty while it can
    // start or runs.
    function heldBy(module) { return !sessionRunning ? "未上课" : module !== null ? module.heldBy : "" }
    readonly property bool distributeOn: fileDistribute.instance !== null && fileDistribute.instance.displayed
    readonly property bool signInOn: signIn.instance !== null && signIn.instance.started
    // The sign-in runs beside the other activities: its view is opened and closed by the teacher,
    // and gives way to the view of a question activity while one is on.
    property bool signInViewOpen: false
    readonly property bool questionShown: responderOn || voteOn || trueOrFalseOn || distributeOn
    readonly property bool activityShown: questionShown || signInViewOpen
    onSessionRunningChanged: if (!sessionRunning) signInViewOpen = false

    // An activity's button that, while greyed, says what holds it.
    component ActivityButton: HeldTip {
        id: hold
        property string name: ""
        property string text: ""
        property bool available: true
        property bool on: false
        signal clicked()
        Layout.fillWidth: true
        Button {
            objectName: hold.name
            anchors.fill: parent
            text: hold.text
            enabled: hold.available && hold.reason === ""
            highlighted: hold.on
            onClicked: hold.clicked()
        }
    }

    component SectionTitle: Label {
        font.bold: true
        font.pixelSize: 14
        color: ColorTheme.text
        Layout.topMargin: 6
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        visible: !page.activityShown

        SectionTitle { text: "屏幕工具" }
        RowLayout {
            Button {
                Layout.fillWidth: true
                text: "设置快捷键"
                onClicked: {
                    MenuToolPart.bootMenuNumber = 4
                    MenuToolPart.jumpHotkeySetting()
                }
            }
            Button {
                Layout.fillWidth: true
                text: "截图"
                enabled: screenShot.instance !== null
                onClicked: screenShot.instance.display()
            }
            Button {
                id: postilButton
                Layout.fillWidth: true
                text: "批注"
                enabled: postil.instance !== null
                onClicked: {
                    const at = postilButton.mapToItem(null, 0, 0)
                    const win = postilButton.Window.window
                    postil.instance.startX = at.x + win.x
                    postil.instance.startY = at.y + win.y
                    postil.instance.startWidth = postilButton.width
                    postil.instance.startHeight = postilButton.height
                    postil.instance.startDirection = 1
                    postil.instance.display()
                }
            }
        }

        RowLayout {
            SectionTitle { text: "导航"; Layout.fillWidth: true }
            Button {
                text: "设置启动页"
                flat: true
                visible: !page.launchEditing
                onClicked: page.launchEditing = true
            }
            Button {
                objectName: "launchConfirm"
                text: "确定"
                flat: true
                visible: page.launchEditing
                onClicked: { vm.saveNumber(); page.launchEditing = false }
            }
            Button {
                text: "取消"
                flat: true
                visible: page.launchEditing
                onClicked: { vm.cancelNumber(); page.launchEditing = false }
            }
        }
        GridLayout {
            columns: 4
            Layout.fillWidth: true
            Repeater {
                model: ["白板", "视频", "摄像头", "集控", "收集", "记录", "协作", "接收"]
                delegate: Button {
                    objectName: "navEntry" + (index + 1)
                    Layout.fillWidth: true
                    text: modelData
                    highlighted: page.launchEditing && vm.editLaunchNumber === index + 1
                    onClicked: {
                        if (page.launchEditing) {
                            vm.editLaunchNumber = index + 1
                        } else {
                            MenuToolPart.toConsole()
                            MenuConsolePart.navNumber = index + 1
                        }
                    }
                }
            }
        }

        SectionTitle { text: "互动" }
        Button { text: "设置模板"; onClicked: MenuToolPart.bootMenuNumber = 2 }
        GridLayout {
            columns: 3
            Layout.fillWidth: true
            ActivityButton {
                objectName: "responderHold"
                name: "responderButton"
                text: "抢答"
                available: responder.instance !== null
                reason: page.heldBy(responder.instance)
                on: page.responderOn
                onClicked: page.responderOn ? responder.instance.stop() : responder.instance.start()
            }
            ActivityButton {
                objectName: "voteHold"
                name: "voteButton"
                text: "投票"
                available: vote.instance !== null
                reason: page.heldBy(vote.instance)
                on: page.voteOn
                onClicked: page.voteOn ? vote.instance.release() : vote.instance.init()
            }
            ActivityButton {
                objectName: "trueOrFalseHold"
                name: "trueOrFalseButton"
                text: "判断"
                available: trueOrFalse.instance !== null
                reason: page.heldBy(trueOrFalse.instance)
                on: page.trueOrFalseOn
                onClicked: page.trueOrFalseOn ? trueOrFalse.instance.release() : trueOrFalse.instance.init()
            }
            // The sign-in runs beside the other activities: only the class keeps it back.
            ActivityButton {
                objectName: "signInHold"
                name: "signInButton"
                text: "签到"
                available: signIn.instance !== null
                reason: page.sessionRunning ? "" : "未上课"
                on: page.signInOn
                onClicked: {
                    if (!page.signInOn && !page.signInViewOpen)
                        signIn.instance.start()
                    page.signInViewOpen = true
                }
            }
            ActivityButton {
                objectName: "shareDesktopHold"
                name: "shareDesktopButton"
                text: page.shareOn ? "停止同屏" : "同屏"
                available: shareDesktop.instance !== null
                reason: page.heldBy(shareDesktop.instance)
                on: page.shareOn
                onClicked: page.shareOn ? shareDesktop.instance.stop() : shareDesktop.instance.start()
            }
            ActivityButton {
                objectName: "distributeHold"
                name: "distributeButton"
                text: "文件下发"
                available: fileDistribute.instance !== null
                reason: page.heldBy(fileDistribute.instance)
                on: page.distributeOn
                onClicked: {
                    if (page.distributeOn) {
                        fileDistribute.instance.leave()
                        fileDistribute.instance.fileClear()
                    } else {
                        fileDistribute.instance.enter(true)
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }

        // The console window's bar, while it exists.
        RowLayout {
            readonly property var consoleWin: MenuToolPart.consoleWindow
            visible: consoleWin !== null && consoleWin !== undefined
            Layout.fillWidth: true
            Button {
                Layout.fillWidth: true
                readonly property bool minimised: parent.consoleWin && parent.consoleWin.visibility === Window.Minimized
                text: minimised ? "显示" : "最小化"
                onClicked: minimised ? parent.consoleWin.showNormal() : parent.consoleWin.showMinimized()
            }
            Button {
                Layout.fillWidth: true
                readonly property bool enlarged: parent.consoleWin && (parent.consoleWin.visibility === Window.Maximized
                                                                    || parent.consoleWin.visibility === Window.FullScreen)
                text: enlarged ? "还原" : "最大化"
                onClicked: {
                    if (enlarged) {
                        parent.consoleWin.showNormal()
                        parent.consoleWin.toCenter()
                    } else {
                        parent.consoleWin.showMaximized()
                    }
                }
            }
        }
    }

    // The running activity's view in place of the sections.
    Loader {
        id: signInView
        objectName: "signInViewLoader"
        anchors.fill: page
        visible: page.signInViewOpen && !page.questionShown
        source: page.signInViewOpen ? "../Vorelindion/SignIn_View.qml" : ""
        Connections {
            target: signInView.item
            ignoreUnknownSignals: true
            function onCloseRequested() { page.signInViewOpen = false }
        }
    }
    Repeater {
        model: [
            { "url": "../Vorelindion/Responder_View.qml", "on": page.responderOn },
            { "url": "../Vorelindion/Vote_View.qml", "on": page.voteOn },
            { "url": "../Vorelindion/TrueOrFalse_View.qml", "on": page.trueOrFalseOn },
            { "url": "../Vorelindion/FileDistribute_View.qml", "on": page.distributeOn }
        ]
        delegate: Loader {
            anchors.fill: page
            visible: modelData.on
            source: modelData.on ? modelData.url : ""
        }
    }
}
