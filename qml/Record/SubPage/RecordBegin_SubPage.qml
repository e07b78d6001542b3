import QtQuick 2.15
import QtQuick.Controls 2.15
import RecordBegin_SubPageVModel 1.0

// The start of a session, of either role: team, host user, members and the announcement shown.
RecordFrame {
    objectName: "recordBeginPage"
    heading: "开始"
    RecordBegin_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    RecordField { label: "团队名称:"; value: vm.logTeam.teamName }
    RecordField { label: "主机用户:"; value: vm.logTeam.userName }
    RecordField { label: "团队成员数:"; value: String(vm.logTeam.memberCount) }
    RecordField { visible: vm.logBegin.row > 0; label: "登录名:"; value: vm.loginName }
    RecordField {
        visible: vm.logBegin.row > 0
        label: "登录位置:"
        value: vm.logBegin.row + "行 " + vm.logBegin.column + " 列 "
    }
    Text { text: "公告标题" }
    TextField { readOnly: true; width: 420; text: vm.announcementTitle }
    Text { text: "公告内容" }
    TextArea { readOnly: true; width: 420; height: 120; text: vm.announcementContent; wrapMode: TextEdit.Wrap }
}
