import QtQuick 2.15
import QtQuick.Controls 2.15
import Team_SubPageVModel 1.0
import NetHostPart 1.0
import MemberPart 1.0
import SeatDispatchService 1.0
import ColorTheme 1.0

// The teams, most recent first: load one into the class session, edit, delete or make a team;
// and the network card the session runs on.
Rectangle {
    id: page
    color: "white"
    signal loadRequested(var teamId)
    signal editRequested(var teamId)

    Team_SubPageVModel { id: vmodel }
    Component.onCompleted: vmodel.componentLoad()
    Component.onDestruction: vmodel.componentUnload()

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Text { text: "网卡"; font.pixelSize: 14; color: ColorTheme.text }
        ComboBox {
            objectName: "netCardBox"
            width: parent.width
            model: NetHostPart.netCards
            textRole: "displayName"
            currentIndex: NetHostPart.netCardNumber - 1
            onActivated: NetHostPart.selectNetCard(index)
        }
        Row {
            spacing: 8
            Text { anchors.verticalCenter: parent.verticalCenter; text: "班级"; font.pixelSize: 14; color: ColorTheme.text }
            Button { objectName: "newTeamButton"; text: "新建"; onClicked: page.editRequested(0) }
        }
        ListView {
            objectName: "teamList"
            width: parent.width
            height: parent.height - 140
            clip: true
            spacing: 4
            model: vmodel.teams
            delegate: Rectangle {
                width: ListView.view.width
                height: 40
                radius: 4
                readonly property bool current: SeatDispatchService.started && MemberPart.team.id === modelData.id
                color: current ? "#e3f0ff" : "#f4f6fa"
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 170
                    elide: Text.ElideRight
                    text: modelData.name + " (" + modelData.memberCount + ")"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: ColorTheme.text
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Button { objectName: "startTeam" + index; text: "上课"; width: 52; onClicked: page.loadRequested(modelData.id) }
                    Button { text: "编辑"; width: 52; onClicked: page.editRequested(modelData.id) }
                    Button { text: "删除"; width: 52; enabled: !current; onClicked: vmodel.deleteTeam(modelData.id) }
                }
            }
        }
    }
}
