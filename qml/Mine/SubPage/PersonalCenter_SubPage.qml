import QtQuick 2.15
import QtQuick.Controls 2.15
import PersonalCenter_SubPageVModel 1.0
import AccountModule 1.0
import MenuToolPart 1.0
import AdminLimit 1.0
import CaptchaPaintedItem 1.0
import ColorTheme 1.0

// The cloud account: the login form (name, password, verification code, remember-me) while
// signed out, the account and its logout while signed in.
Rectangle {
    id: page
    objectName: "personalCenter"
    color: ColorTheme.pageBackground

    PersonalCenter_SubPageVModel { id: vmodel }
    AdminLimit { id: limits }
    Component.onCompleted: vmodel.componentLoad()
    Component.onDestruction: vmodel.cancel()

    component Action: Rectangle {
        property string text: ""
        signal clicked()
        height: 36
        radius: 4
        color: !enabled ? "#b8c2d0" : (area.pressed ? ColorTheme.primaryPressed : ColorTheme.primary)
        Text { anchors.centerIn: parent; text: parent.text; color: "white"; font.pixelSize: 14 }
        MouseArea { id: area; anchors.fill: parent; onClicked: parent.clicked() }
    }
    component Link: Text {
        signal clicked()
        color: ColorTheme.primary
        font.pixelSize: 12
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: parent.clicked() }
    }
    component Field: Row {
        property string label: ""
        property string value: ""
        spacing: 8
        Text { width: 64; text: parent.label; font.pixelSize: 13; color: ColorTheme.textMuted }
        Text { text: parent.value; textFormat: Text.PlainText; font.pixelSize: 13; color: ColorTheme.text }
    }

    Rectangle {
        id: head
        width: parent.width
        height: 40
        color: "white"
        Link {
            objectName: "personalCenterBack"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "< 返回"
            font.pixelSize: 14
            onClicked: MenuToolPart.mineReturn()
        }
        Text {
            anchors.centerIn: parent
            text: "个人中心"
            font.pixelSize: 15
            color: ColorTheme.text
        }
    }

    Column {
        id: loginForm
        objectName: "loginForm"
        visible: !AccountModule.sessionValid
        anchors.top: head.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 40
        spacing: 12

        TextField {
            objectName: "loginNameField"
            width: parent.width
            placeholderText: "账号或邮箱"
            maximumLength: limits.accountLength
            enabled: !vmodel.busying
            text: vmodel.loginName
            onTextEdited: vmodel.loginName = text
        }
        TextField {
            objectName: "loginPasswordField"
            width: parent.width
            placeholderText: "密码"
            echoMode: TextInput.Password
            enabled: !vmodel.busying
            text: vmodel.loginPassword
            onTextEdited: vmodel.loginPassword = text
        }
        Row {
            width: parent.width
            spacing: 8
            TextField {
                objectName: "loginGraphCodeField"
                width: parent.width - captchaSlot.width - parent.spacing
                placeholderText: "验证码"
                maximumLength: AccountModule.graphicLength
                enabled: !vmodel.busying
                text: vmodel.loginGraphCode
                onTextEdited: vmodel.loginGraphCode = text
            }
            // The verification picture; a click draws a new code.
            CaptchaPaintedItem {
                id: captchaSlot
                objectName: "captchaSlot"
                width: 100
                height: 40
                radius: 0.1
                code: vmodel.loginGraphGenerate
                codeLength: AccountModule.graphicLength
                MouseArea { anchors.fill: parent; onClicked: vmodel.graphGenerate() }
            }
        }
        Row {
            width: parent.width
            spacing: 6
            CheckBox {
                objectName: "loginAutoBox"
                text: "记住我"
                checked: vmodel.loginAuto
                onToggled: vmodel.loginAuto = checked
            }
            Item { width: 1; height: 1 }
            Link { anchors.verticalCenter: parent.verticalCenter; text: "忘记密码"; onClicked: vmodel.openFindPassword() }
            Link { anchors.verticalCenter: parent.verticalCenter; text: "注册"; onClicked: vmodel.openRegister() }
            Link {
                anchors.verticalCenter: parent.verticalCenter
                visible: vmodel.loginName !== ""
                text: "清除账号"
                onClicked: vmodel.clearAccount()
            }
        }
        Action {
            objectName: "loginButton"
            width: parent.width
            text: vmodel.busying ? "登录中..." : "登录"
            enabled: !vmodel.busying
            onClicked: vmodel.login()
        }
        Action {
            width: parent.width
            visible: vmodel.busying
            text: "取消"
            onClicked: vmodel.cancel()
        }
    }

    Column {
        id: accountView
        objectName: "accountView"
        visible: AccountModule.sessionValid
        anchors.top: head.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 40
        spacing: 10

        Text {
            text: AccountModule.accountNickName !== "" ? AccountModule.accountNickName : AccountModule.account
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.bold: true
            color: ColorTheme.text
        }
        Field { label: "账号"; value: AccountModule.account }
        Field { label: "编号"; value: AccountModule.accountNumber }
        Field { label: "邮箱"; value: AccountModule.accountEmail }
        Field {
            label: "登录时间"
            value: AccountModule.accountLoginTime > 0
                   ? Qt.formatDateTime(new Date(AccountModule.accountLoginTime), "yyyy-MM-dd hh:mm") : ""
        }
        Field {
            label: "注册时间"
            value: AccountModule.accountCreateTime > 0
                   ? Qt.formatDateTime(new Date(AccountModule.accountCreateTime), "yyyy-MM-dd hh:mm") : ""
        }
        Text {
            visible: AccountModule.sessionExpired
            text: "会话已过期，请重新登录"
            color: ColorTheme.danger
            font.pixelSize: 12
        }
        Link { text: "个人主页"; onClicked: vmodel.openPersion() }
        Action {
            objectName: "logoutButton"
            width: parent.width
            text: vmodel.busying ? "注销中..." : "注销"
            enabled: !vmodel.busying
            onClicked: vmodel.logout()
        }
    }
}
