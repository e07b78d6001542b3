import QtQuick 2.15
import QtQuick.Controls 2.15
import CoopHome_PageVModel 1.0
import SeatLoginPart 1.0
import SeatDnsModule 1.0
import SeatAgentService 1.0
import ApplyModule 1.0
import SignInResponseModule 1.0
import CoopLimit 1.0
import ColorTheme 1.0
import "../CoopSection"
import "../Js/LoginStatus.js" as LoginStatus
import "../../DrawExt/Adorn"

// The student's home page: the centrals heard on the network, the chosen one's seat chart, the
// login, the announcement and the requests to the teacher.
Rectangle {
    id: page
    objectName: "coopHome"
    color: ColorTheme.pageBackground

    CoopHome_PageVModel { id: vmodel }
    CoopLimit { id: limits }
    // The announcement socket; a build without it shows no network state.
    OptionalSingleton { id: udper; name: "TransUdper" }
    readonly property bool portTaken: udper.instance !== null && udper.instance.netError
    Component.onCompleted: vmodel.componentLoad()
    Component.onDestruction: vmodel.componentUnload()

    component Action: Rectangle {
        property string text: ""
        property bool highlighted: false
        signal clicked()
        width: 96
        height: 34
        radius: 4
        color: !enabled ? "#b8c2d0" : (highlighted ? "#f08a24" : ColorTheme.primary)
        Text { anchors.centerIn: parent; text: parent.text; color: "white"; font.pixelSize: 14 }
        MouseArea { anchors.fill: parent; onClicked: parent.clicked() }
    }

    Row {
        id: actions
        x: 20
        y: 16
        spacing: 12
        Action { text: "登录信息"; onClicked: vmodel.loginInfoInit() }
        Action { objectName: "announcementButton"; text: "公告"; onClicked: vmodel.announcementDisplayed = true }
        Action { objectName: "handsUpButton"; text: "举手"; highlighted: ApplyModule.handsUp
                 enabled: SeatLoginPart.loginStatus === 1; onClicked: vmodel.handsup() }
        Action { objectName: "openUploadsButton"; text: "文件上传"; onClicked: uploads.open() }
        Action { text: "登出"; visible: SeatAgentService.isRunning; onClicked: logoutDialog.open() }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "loginStatusText"
            text: LoginStatus.convertStatus(SeatLoginPart.loginStatus)
            color: SeatLoginPart.loginStatus === 1 ? "green" : ColorTheme.text
            font.pixelSize: 14
        }
        Text {
            objectName: "monitoredText"
            anchors.verticalCenter: parent.verticalCenter
            visible: SeatAgentService.monitored
            text: "监控中"
            color: "#f08a24"
            font.pixelSize: 14
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !SeatAgentService.allowExit && SeatAgentService.isRunning
            text: "禁止退出"
            color: "#ef5457"
        }
        Text {
            objectName: "signingInText"
            anchors.verticalCenter: parent.verticalCenter
            visible: SignInResponseModule.started
            text: "签到中"
            color: "#f08a24"
            font.pixelSize: 14
        }
        Text {
            objectName: "portTakenText"
            anchors.verticalCenter: parent.verticalCenter
            visible: page.portTaken
            text: "端口被占用"
            color: "#ef5457"
            font.pixelSize: 14
        }
    }

    Row {
        id: nameRow
        x: 20
        anchors.top: actions.bottom
        anchors.topMargin: 12
        spacing: 10
        visible: SeatLoginPart.loginStatus === 1
        Text { anchors.verticalCenter: parent.verticalCenter; text: "姓名"; font.pixelSize: 14; color: ColorTheme.text }
        TextField {
            width: 180
            enabled: ApplyModule.applyNameEdit
            maximumLength: limits.seatNameLength
            text: ApplyModule.applyNameEdit ? ApplyModule.applyNameContent : SeatLoginPart.name
            onTextEdited: ApplyModule.applyNameContent = text
        }
        Action { text: ApplyModule.applyNameEdit ? "提交" : "更新"; onClicked: vmodel.nameApply() }
        Action { text: "取消"; visible: ApplyModule.applyName || ApplyModule.applyNameEdit; onClicked: vmodel.nameCancel() }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: ApplyModule.applyNameNumber > 0
            text: ["待确认", "已取消", "已忽略", "已采纳", "掉线取消"][ApplyModule.applyNameResult] || ""
            color: ColorTheme.textMuted
        }
        // The teacher's name beside the student's, as the class's seat chart names them.
        Text {
            objectName: "teacherName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 240)
            visible: SeatLoginPart.userName !== ""
            text: "教师：" + SeatLoginPart.userName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            color: ColorTheme.text
        }
    }

    ListView {
        id: hosts
        objectName: "hostList"
        x: 20
        anchors.top: nameRow.bottom
        anchors.topMargin: 16
        width: 380
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        clip: true
        spacing: 6
        model: SeatDnsModule.dnsList
        delegate: Rectangle {
            width: hosts.width
            height: 56
            radius: 4
            color: isActive ? "#e3efff" : "white"
            border.color: isOverTime ? "#ef5457" : "#d0d7e2"
            // Two classes on one PC differ in their link port and seat map: both are shown.
            Column {
                x: 10
                width: parent.width - 94
                anchors.verticalCenter: parent.verticalCenter
                Text { width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText
                       text: deviceName + "  " + versionStr; font.pixelSize: 14; color: isOverTime ? "#ef5457" : ColorTheme.text }
                Text { objectName: "hostDetail"; width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText
                       text: serverIp + ":" + seatPort + "  " + rowCount + "×" + columnCount + "座"
                             + (requirePassword ? "  需密码" : "") + "  "
                             + new Date(lastTickTime).toLocaleTimeString(Qt.locale(), "hh:mm:ss")
                       font.pixelSize: 12; color: ColorTheme.textMuted }
            }
            Action {
                objectName: "connectHost" + index
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 64
                text: "连接"
                enabled: !SeatAgentService.isRunning
                onClicked: {
                    if (!vmodel.versionCheck(index)) {
                        versionDialog.open()
                        return
                    }
                    SeatDnsModule.dnsActive(index)
                    vmodel.queryBegin()
                }
            }
        }
    }

    // Nothing heard yet: the list is empty because the search goes on, or because the port for
    // hearing teachers is taken.
    Text {
        objectName: "hostSearching"
        anchors.centerIn: hosts
        width: hosts.width - 20
        visible: hosts.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: page.portTaken ? "端口被占用，无法发现教师：请关闭占用该端口的程序后重新启动"
                             : "正在查找教师…\n教师开始上课后会出现在这里"
        font.pixelSize: 14
        color: page.portTaken ? "#ef5457" : ColorTheme.textMuted
    }

    Item {
        anchors.left: hosts.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.top: hosts.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        // The chart's teacher, named above the seats.
        Text {
            id: chartTeacher
            objectName: "chartTeacherName"
            width: parent.width
            visible: SeatLoginPart.showSeat && SeatLoginPart.userName !== ""
            text: "教师：" + SeatLoginPart.userName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            color: ColorTheme.text
        }
        CoopSeat_View {
            id: seatView
            objectName: "coopSeatView"
            anchors.fill: parent
            anchors.topMargin: chartTeacher.visible ? chartTeacher.height + 8 : 0
            anchors.bottomMargin: 50
            visible: SeatLoginPart.showSeat
            queryKey: vmodel.queryKey
        }
        // The login: the class password (remembered with the seat once a login succeeds; kept
        // after a refusal, so that the student can correct it) and the button.
        Row {
            id: loginRow
            objectName: "loginCard"
            anchors.bottom: parent.bottom
            spacing: 10
            visible: SeatLoginPart.showSeat && !SeatAgentService.isRunning
            function logIn() { SeatAgentService.begin(SeatLoginPart.row, SeatLoginPart.column, SeatLoginPart.anySeat) }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "密码"; font.pixelSize: 14; color: ColorTheme.text }
            TextField {
                objectName: "loginPasswordField"
                anchors.verticalCenter: parent.verticalCenter
                width: 180
                echoMode: TextInput.Password
                placeholderText: "班级密码，没有则不填"
                text: SeatLoginPart.password
                onTextEdited: SeatLoginPart.password = text
                onAccepted: loginRow.logIn()
            }
            Action {
                objectName: "loginButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "登录"
                onClicked: loginRow.logIn()
            }
            Text {
                objectName: "loginRefusal"
                anchors.verticalCenter: parent.verticalCenter
                visible: SeatLoginPart.loginStatus < 0
                text: SeatLoginPart.loginStatus === -2 ? "密码错误，请重新输入" : LoginStatus.convertStatus(SeatLoginPart.loginStatus)
                color: "#ef5457"
                font.pixelSize: 14
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: vmodel.querying
            color: "#99ffffff"
            Column {
                anchors.centerIn: parent
                spacing: 10
                Text { text: "查询中"; font.pixelSize: 16 }
                Action { text: "取消"; onClicked: vmodel.queryEnd() }
            }
        }
    }

    Dialog {
        id: versionDialog
        anchors.centerIn: parent
        modal: true
        title: "当前协议版本不符，是否获取最新版？"
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: vmodel.downloadOpen()
    }
    Dialog {
        id: logoutDialog
        anchors.centerIn: parent
        modal: true
        title: "确定登出吗？"
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: SeatAgentService.end()
    }
    Popup {
        id: uploads
        anchors.centerIn: parent
        width: page.width - 80
        height: page.height - 80
        modal: true
        padding: 0
        Loader {
            anchors.fill: parent
            active: uploads.visible
            source: "qrc:///Coop/CoopSection/FileUpload_View.qml"
        }
    }
    Popup {
        id: announcement
        objectName: "announcementView"
        anchors.centerIn: parent
        width: 520
        height: 360
        modal: true
        visible: vmodel.announcementDisplayed
        onClosed: { vmodel.announcementDisplayed = false; SeatLoginPart.makeAnnouncementRead() }
        Column {
            anchors.fill: parent
            spacing: 12
            Text { text: vmodel.announcementTitle; textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; color: ColorTheme.text }
            Text { width: parent.width; text: vmodel.announcementContent; textFormat: Text.PlainText; wrapMode: Text.WrapAnywhere
                   font.pixelSize: 14; color: ColorTheme.text }
        }
    }
}
