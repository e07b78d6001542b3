import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Announcement_SubPageVModel 1.0
import ColorTheme 1.0

// The central's announcements: the one displayed on the seats, the list and the editor.
Item {
    id: page
    objectName: "announcementPage"

    Announcement_SubPageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Text { text: "当前公告:"; color: ColorTheme.textMuted }
            Text { text: vm.displayedAnnouncementTag; textFormat: Text.PlainText; color: ColorTheme.text; font.bold: true }
            Item { Layout.fillWidth: true }
            Button { objectName: "newAnnouncementButton"; text: "新建"; onClicked: { vm.editAnnouncement(0); editor.open() } }
        }
        Text { text: "公告标题"; color: ColorTheme.textMuted }
        Text { text: vm.displayedAnnouncementTitle; textFormat: Text.PlainText; color: ColorTheme.text; font.pixelSize: 16 }
        Text { text: "公告内容"; color: ColorTheme.textMuted }
        Text { text: vm.displayedAnnouncementContent; textFormat: Text.PlainText; color: ColorTheme.text; wrapMode: Text.Wrap; Layout.fillWidth: true }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: vm.announcements
            delegate: RowLayout {
                width: ListView.view.width
                Text { text: modelData.title; textFormat: Text.PlainText; color: ColorTheme.text; Layout.fillWidth: true }
                Button {
                    objectName: "announcementLoad" + index
                    text: modelData.flag ? "卸载" : "加载"
                    onClicked: modelData.flag ? vm.unloadAnnouncement(index) : vm.loadAnnouncement(index)
                }
                Button { text: "编辑"; onClicked: { vm.editAnnouncement(modelData.id); editor.open() } }
                Button { text: "删除"; onClicked: vm.deleteAnnouncement(modelData.id) }
            }
        }
    }

    Dialog {
        id: editor
        anchors.centerIn: parent
        modal: true
        width: Math.min(page.width - 40, 480)
        ColumnLayout {
            anchors.fill: parent
            Text { text: "公告标签" }
            TextField { objectName: "announcementTagField"; Layout.fillWidth: true; text: vm.editAnnouncementTag; onTextChanged: vm.editAnnouncementTag = text }
            Text { text: "标题" }
            TextField { objectName: "announcementTitleField"; Layout.fillWidth: true; text: vm.editAnnouncementTitle; onTextChanged: vm.editAnnouncementTitle = text }
            Text { text: "内容" }
            TextArea {
                objectName: "announcementContentField"
                Layout.fillWidth: true
                Layout.preferredHeight: 140
                wrapMode: TextEdit.Wrap
                text: vm.editAnnouncementContent
                onTextChanged: vm.editAnnouncementContent = text
            }
            RowLayout {
                Button { objectName: "announcementSaveButton"; text: "保存"; onClicked: { vm.saveAnnouncement(); editor.close() } }
                Button { text: "取消"; onClicked: editor.close() }
            }
        }
    }
}
