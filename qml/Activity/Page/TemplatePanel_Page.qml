import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import TemplatePanel_PageVModel 1.0
import MenuArgPart 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The templates tab: the templates of one kind, ten a page, with their editors.
Item {
    id: page
    objectName: "templatePanelPage"

    readonly property var kindWords: ["抢答", "判断", "投票"]
    readonly property var editorUrls: ["../SubPage/ResponderEdit_SubPage.qml", "../SubPage/TrueOrFalseEdit_SubPage.qml",
                                       "../SubPage/VoteEdit_SubPage.qml"]
    readonly property var moduleNames: ["ResponderModule", "TrueOrFalseModule", "VoteModule"]

    TemplatePanel_PageVModel { id: vm }
    OptionalSingleton { id: activityModule; name: page.moduleNames[vm.templateType - 1] }
    Component.onCompleted: vm.componentLoad()

    function openEditor(id) {
        MenuArgPart.editTemplateId = id
        editorLoader.source = ""
        editorLoader.source = page.editorUrls[vm.templateType - 1]
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Repeater {
                model: 3
                delegate: Button {
                    objectName: "templateKind" + (index + 1)
                    Layout.fillWidth: true
                    text: page.kindWords[index]
                    highlighted: vm.templateType === index + 1
                    onClicked: vm.switchType(index + 1)
                }
            }
        }

        ListView {
            id: list
            objectName: "templateList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: vm.items
            delegate: Rectangle {
                width: list.width
                height: 62
                radius: 4
                color: "white"
                border.color: "#e3e7ee"
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 6
                    CheckBox {
                        checked: modelData.checked
                        onToggled: vm.changeItemCheck(index, checked)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        RowLayout {
                            Label {
                                Layout.fillWidth: true
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: ColorTheme.text
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Button { text: "编辑"; flat: true; padding: 4; implicitWidth: 40; onClicked: page.openEditor(modelData.id) }
                            Button {
                                text: "加载"
                                flat: true
                                padding: 4
                                implicitWidth: 40
                                enabled: activityModule.instance !== null
                                onClicked: activityModule.instance.loadTemplate(modelData.id)
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "内容:" + modelData.title
                            textFormat: Text.PlainText
                            color: ColorTheme.textMuted
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Button { Layout.fillWidth: true; text: "添加"; onClicked: page.openEditor(0) }
            CheckBox {
                objectName: "templateCheckAll"
                text: "全选"
                tristate: true
                checkState: vm.allChildrenChecked ? Qt.Checked : (vm.anyChildChecked ? Qt.PartiallyChecked : Qt.Unchecked)
                nextCheckState: function() { return checkState }
                onClicked: vm.updateAllCheck()
            }
            Button { Layout.fillWidth: true; text: "删除"; enabled: vm.anyChildChecked; onClicked: confirmDelete.open() }
        }

        RowLayout {
            Layout.fillWidth: true
            Button { Layout.fillWidth: true; text: "上一页"; enabled: vm.pageNumber > 1; onClicked: vm.pagePrevious() }
            Button { Layout.fillWidth: true; text: "下一页"; enabled: vm.pageNumber < vm.pageCount; onClicked: vm.pageNext() }
            Label { objectName: "templatePages"; text: vm.pageNumber + "/" + vm.pageCount; color: ColorTheme.text }
            SpinBox { id: skip; from: 1; to: Math.max(1, vm.pageCount); value: vm.pageNumber; Layout.preferredWidth: 96 }
            Button { Layout.preferredWidth: 36; padding: 2; text: "go"; onClicked: vm.pageSkip(skip.value) }
        }
    }

    Dialog {
        id: confirmDelete
        anchors.centerIn: parent
        modal: true
        title: "确定删除吗？"
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: vm.deleteItems()
    }

    Loader {
        id: editorLoader
        anchors.fill: parent
        onLoaded: item.open()
        Connections {
            target: editorLoader.item
            ignoreUnknownSignals: true
            function onConfirmed() {
                if (MenuArgPart.editTemplateId === 0)
                    vm.pageSkip(1)
            }
            function onClosed() { Qt.callLater(function() { editorLoader.source = "" }) }
        }
    }
}
