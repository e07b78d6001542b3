import QtQuick 2.15
import QtQuick.Controls 2.15
import SeatHost_PageVModel 1.0
import MemberPart 1.0
import SeatDispatchService 1.0
import MenuArgPart 1.0
import NoticeConsole_Floating 1.0
import ColorTheme 1.0
import "../Section"
import "../SubPage"
import "../../DrawExt/Adorn"

// The central's seat map: the team list beside it, the class switches and orders above it, and
// one tile per seat of the running session, by row and column or as a flowing list.
Rectangle {
    id: page
    objectName: "seatHostPage"
    color: ColorTheme.pageBackground

    SeatHost_PageVModel {
        id: vmodel
        onNotify: NoticeConsole_Floating.notice("集控", msg, type)
    }
    Component.onCompleted: vmodel.componentLoad()

    // The desktop share, offered while the class runs and no other activity holds it.
    OptionalSingleton { id: shareDesktop; name: "ShareDesktopModule" }
    // Desktop monitoring of one seat, from the seat's menu; a refusal says why.
    OptionalSingleton { id: monitor; name: "MonitorMasterModule" }
    function watch(seat) {
        var refusal = monitor.instance.start(seat.row, seat.column)
        if (refusal !== "")
            NoticeConsole_Floating.notice("监控", refusal, 2)
    }
    // Camera monitoring of one seat, the same way.
    OptionalSingleton { id: cameraMonitor; name: "CameraMasterModule" }
    function watchCamera(seat) {
        var refusal = cameraMonitor.instance.start(seat.row, seat.column)
        if (refusal !== "")
            NoticeConsole_Floating.notice("摄像头", refusal, 2)
    }
    readonly property bool shareOn: shareDesktop.instance !== null && shareDesktop.instance.started
    // What keeps the share from starting, for the greyed button's tool tip; empty while it can
    // start or runs.
    readonly property string shareHeldBy: !SeatDispatchService.started ? "未上课"
                                          : shareDesktop.instance !== null ? shareDesktop.instance.heldBy : ""

    component Action: Button {
        height: 32
        font.pixelSize: 13
    }
    // One entry of a list of what the teacher used before, as its characters.
    component UsedEntry: ItemDelegate {
        width: ListView.view ? ListView.view.width : implicitWidth
        contentItem: Text {
            text: modelData.content
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: ColorTheme.text
        }
    }

    Team_SubPage {
        id: teams
        objectName: "teamPanel"
        width: 300
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        onLoadRequested: vmodel.loadTeam(teamId)
        onEditRequested: { MenuArgPart.editTeamId = teamId; editor.open() }
    }

    Item {
        id: main
        anchors.left: teams.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 12

        Column {
            id: bar
            width: parent.width
            spacing: 8
            Row {
                spacing: 10
                Text {
                    objectName: "teamTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: SeatDispatchService.started ? MemberPart.team.name : "未上课"
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.bold: true
                    color: ColorTheme.text
                }
                Text {
                    objectName: "onlineCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: {
                        var n = 0
                        var seats = MemberPart.seats
                        for (var i = 0; i < seats.length; ++i)
                            if (seats[i].online)
                                ++n
                        return "在线 " + n + " / " + MemberPart.seatCount
                    }
                    font.pixelSize: 13
                    color: ColorTheme.textMuted
                }
                Action { objectName: "endClassButton"; text: "下课"; enabled: SeatDispatchService.started
                         onClicked: endClassDialog.open() }
                Action { objectName: "announcementButton"; text: "公告"; onClicked: announcements.open() }
                HeldTip {
                    objectName: "shareDesktopHold"
                    height: 32
                    reason: page.shareHeldBy
                    Action {
                        objectName: "shareDesktopButton"
                        anchors.fill: parent
                        text: page.shareOn ? "停止同屏" : "同屏"
                        highlighted: page.shareOn
                        enabled: shareDesktop.instance !== null && page.shareHeldBy === ""
                        onClicked: page.shareOn ? shareDesktop.instance.stop() : shareDesktop.instance.start()
                    }
                }
            }
            Row {
                spacing: 8
                CheckBox {
                    text: "全选"
                    checked: vmodel.allChildrenChecked
                    onClicked: vmodel.updateAllCheck()
                }
                Action { text: "登出"; enabled: SeatDispatchService.started; onClicked: vmodel.logout() }
                Action { text: "关机"; enabled: SeatDispatchService.started; onClicked: vmodel.shutdown() }
                Action { text: "重启"; enabled: SeatDispatchService.started; onClicked: vmodel.reboot() }
                Action { text: "取消关机"; enabled: SeatDispatchService.started; onClicked: vmodel.powerCancel() }
            }
            Flow {
                width: parent.width
                spacing: 8
                Text { height: 40; verticalAlignment: Text.AlignVCenter; text: "密码"; color: ColorTheme.text }
                TextField {
                    id: password
                    objectName: "classPasswordField"
                    width: 120
                    echoMode: MemberPart.showPassword ? TextInput.Normal : TextInput.Password
                    text: MemberPart.password
                    onEditingFinished: vmodel.addPassword(text)
                }
                ComboBox {
                    width: 40
                    model: vmodel.passwords
                    textRole: "content"
                    displayText: ""
                    delegate: UsedEntry {}
                    onActivated: vmodel.selectPassword(vmodel.passwords[index].id)
                }
                Text { height: 40; verticalAlignment: Text.AlignVCenter; text: "教师"; color: ColorTheme.text }
                TextField {
                    width: 120
                    text: MemberPart.userName
                    maximumLength: 20
                    onEditingFinished: vmodel.addUser(text)
                }
                ComboBox {
                    width: 40
                    model: vmodel.users
                    textRole: "content"
                    displayText: ""
                    delegate: UsedEntry {}
                    onActivated: vmodel.selectUser(vmodel.users[index].id)
                }
                CheckBox { text: "显示密码"; checked: MemberPart.showPassword; onToggled: MemberPart.configShowPassword(checked) }
                CheckBox { text: "屏幕"; checked: MemberPart.showScreen; onToggled: MemberPart.configShowScreen(checked) }
                CheckBox { text: "黑屏"; checked: MemberPart.blackScreen; onToggled: MemberPart.configBlackScreen(checked) }
                CheckBox { text: "允许退出"; checked: MemberPart.allowExit; onToggled: MemberPart.configAllowExit(checked) }
                CheckBox { objectName: "allowUploadSwitch"; text: "允许上传"; checked: MemberPart.allowUpload
                           onToggled: MemberPart.configAllowUpload(checked) }
                CheckBox { text: "平铺"; checked: MemberPart.tile; onToggled: MemberPart.configTile(checked) }
            }
        }

        Flickable {
            id: map
            objectName: "seatMap"
            anchors.top: bar.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            contentWidth: MemberPart.tile ? width : MemberPart.team.columnCount * 160
            contentHeight: MemberPart.tile ? flow.height : MemberPart.team.rowCount * 114

            Flow {
                id: flow
                visible: MemberPart.tile
                width: map.width
                spacing: 10
                Repeater {
                    model: MemberPart.tile ? MemberPart.seats : []
                    delegate: SeatTile {
                        seat: modelData
                        showScreen: MemberPart.showScreen
                        onMenuRequested: page.openMenu(seat, this, x, y)
                        onTickChanged: vmodel.updateAllCheckStatus()
                    }
                }
            }
            Repeater {
                model: MemberPart.tile ? [] : MemberPart.seats
                delegate: SeatTile {
                    objectName: "seatTile_" + modelData.row + "_" + modelData.column
                    seat: modelData
                    x: (modelData.column - 1) * 160
                    y: (modelData.row - 1) * 114
                    showScreen: MemberPart.showScreen
                    onMenuRequested: page.openMenu(seat, this, x, y)
                    onTickChanged: vmodel.updateAllCheckStatus()
                }
            }
        }
    }

    property var menuSeat: null
    function openMenu(seat, item, x, y) {
        menuSeat = seat
        var p = item.mapToItem(page, x, y)
        seatMenu.x = p.x
        seatMenu.y = p.y
        seatMenu.open()
    }
    Menu {
        id: seatMenu
        objectName: "seatMenu"
        MenuItem { objectName: "seatMenuMonitor"; text: "监控"; enabled: monitor.instance !== null
                   onTriggered: page.watch(page.menuSeat) }
        MenuItem { objectName: "seatMenuCamera"; text: "摄像头"; enabled: cameraMonitor.instance !== null
                   onTriggered: page.watchCamera(page.menuSeat) }
        MenuItem { text: "举手记录"; onTriggered: { MenuArgPart.editSeatId = page.menuSeat.id; handsup.open() } }
        MenuItem { text: "改名申请"; onTriggered: { MenuArgPart.editSeatId = page.menuSeat.id; nameEdit.open() } }
        MenuItem { text: "放下举手"; enabled: page.menuSeat && page.menuSeat.handsUp; onTriggered: MemberPart.cancelHandsup(page.menuSeat) }
        MenuItem { text: "忽略改名"; enabled: page.menuSeat && page.menuSeat.nameEdit; onTriggered: MemberPart.ignoreNameEdit(page.menuSeat) }
        MenuItem { text: "登出"; enabled: page.menuSeat && page.menuSeat.online; onTriggered: MemberPart.logout(page.menuSeat) }
        MenuItem { text: "关机"; onTriggered: vmodel.shutdown(page.menuSeat) }
        MenuItem { text: "重启"; onTriggered: vmodel.reboot(page.menuSeat) }
        MenuItem { text: "取消关机"; onTriggered: vmodel.powerCancel(page.menuSeat) }
    }

    // The announcements the seats are shown, reached from the bar above the map.
    Popup {
        id: announcements
        objectName: "announcementPopup"
        anchors.centerIn: parent
        width: Math.min(page.width - 80, 760)
        height: page.height - 80
        modal: true
        padding: 0
        Rectangle {
            anchors.fill: parent
            color: "white"
            Loader {
                anchors.fill: parent
                anchors.bottomMargin: 44
                active: announcements.visible
                source: "qrc:///CentralControl/SubPage/Announcement_SubPage.qml"
            }
            Button {
                objectName: "announcementClose"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                text: "关闭"
                onClicked: announcements.close()
            }
        }
    }
    Dialog {
        id: endClassDialog
        objectName: "endClassDialog"
        anchors.centerIn: parent
        modal: true
        title: "确定下课吗？"
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: SeatDispatchService.stop()
    }

    DialogHandsup_SubPage { id: handsup }
    DialogNameEdit_SubPage { id: nameEdit }
    TeamEdit_SubPage { id: editor }
}
