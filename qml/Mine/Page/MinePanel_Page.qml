import QtQuick 2.15
import QtQuick.Controls 2.15
import MinePanel_PageVModel 1.0
import MenuToolPart 1.0
import AccountModule 1.0
import ColorTheme 1.0

// The launcher's "mine" tab: the cloud account, the settings entries, this build's version with a
// newer one when the service reports it, and the web site. A sub-page opens over it;
// MenuToolPart.mineReturn leaves it, and the console panel's "设置快捷键" opens the shortcut page.
Rectangle {
    id: page
    objectName: "minePanelPage"
    color: ColorTheme.pageBackground
    readonly property string accountPage: "../SubPage/PersonalCenter_SubPage.qml"
    readonly property string bitratePage: "../SubPage/BitrateSetting_SubPage.qml"
    readonly property string screenshotPage: "../SubPage/Screenshot_SubPage.qml"

    MinePanel_PageVModel { id: vmodel }
    Component.onCompleted: vmodel.componentLoad()
    Component.onDestruction: vmodel.componentUnload()

    Connections {
        target: MenuToolPart
        function onHotkeySetting() { subPage.source = page.screenshotPage }
        function onMineReturned() { subPage.source = "" }
    }

    component MenuRow: Rectangle {
        property string label: ""
        property string detail: ""
        property color detailColor: ColorTheme.textMuted
        signal clicked()
        width: parent ? parent.width : 0
        height: 46
        color: area.pressed ? "#e9eef6" : "white"
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            font.pixelSize: 14
            color: ColorTheme.text
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: parent.detail
            font.pixelSize: 12
            color: parent.detailColor
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#eef1f5" }
        MouseArea { id: area; anchors.fill: parent; onClicked: parent.clicked() }
    }

    Column {
        id: menu
        anchors.fill: parent
        visible: subPage.source == ""

        Rectangle {
            width: parent.width
            height: 100
            color: ColorTheme.primary
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    objectName: "mineAccountTitle"
                    text: AccountModule.sessionValid
                          ? (AccountModule.accountNickName !== "" ? AccountModule.accountNickName : AccountModule.account)
                          : "未登录"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
                Text {
                    text: AccountModule.sessionValid ? AccountModule.accountEmail : "登录云账号"
                    textFormat: Text.PlainText
                    color: "#dce9fb"
                    font.pixelSize: 12
                }
                Text {
                    visible: AccountModule.sessionValid && AccountModule.sessionExpired
                    text: "会话已过期"
                    color: "#ffe0a0"
                    font.pixelSize: 12
                }
            }
        }

        MenuRow {
            objectName: "personalCenterEntry"
            label: "个人中心"
            detail: ">"
            onClicked: subPage.source = page.accountPage
        }
        MenuRow { label: "比特率设置"; detail: ">"; onClicked: subPage.source = page.bitratePage }
        MenuRow { label: "截图设置"; detail: ">"; onClicked: subPage.source = page.screenshotPage }
        MenuRow {
            objectName: "versionEntry"
            label: "版本"
            detail: vmodel.newVersionDetected ? ("新版本 " + vmodel.newVersion) : vmodel.version
            detailColor: vmodel.newVersionDetected ? ColorTheme.danger : ColorTheme.textMuted
            onClicked: if (vmodel.newVersionDetected) vmodel.openNewVersion()
        }
        MenuRow {
            objectName: "webSiteEntry"
            label: "官网"
            detail: vmodel.webSite
            onClicked: vmodel.openWebsite()
        }
    }

    Loader {
        id: subPage
        objectName: "mineSubPage"
        anchors.fill: parent
    }
}
