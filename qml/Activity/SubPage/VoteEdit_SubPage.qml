import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import VoteEdit_SubPageVModel 1.0
import CoopLimit 1.0

// The vote template editor: the common fields, then single or multiple choice with the least and
// most answers, the option count and one line per option.
TemplateEditDialog {
    id: dialog
    objectName: "voteEdit"
    kindWord: "投票"
    editor: VoteEdit_SubPageVModel { id: vm; Component.onCompleted: componentLoad() }

    CoopLimit { id: limits }

    RowLayout {
        CheckBox {
            text: vm.configMultiChoice ? "多选" : "单选"
            checked: vm.configMultiChoice
            onToggled: vm.changeMultiChoice(checked)
        }
    }
    RowLayout {
        // Most answers: entry i allows i + 2; the last allows every option.
        ComboBox {
            id: most
            Layout.fillWidth: true
            enabled: vm.configMultiChoice
            model: {
                var entries = []
                for (var i = 0; i < vm.configMaxChoiceCount; ++i)
                    entries.push(i + 2 <= vm.configOptionCount ? "最多选" + (i + 2) + "项" : "不限")
                return entries
            }
            currentIndex: vm.configMaxChoiceIndex
            onActivated: vm.changeMaxChoice(index)
        }
        // Least answers: entry j asks for j + 1, up to the most answers chosen.
        ComboBox {
            Layout.fillWidth: true
            enabled: vm.configMultiChoice
            model: {
                var entries = []
                var count = Math.min(vm.configMinChoiceCount, vm.configMaxChoiceIndex + 2)
                for (var j = 0; j < Math.max(1, count); ++j)
                    entries.push("至少选" + (j + 1) + "项")
                return entries
            }
            currentIndex: vm.configMinChoiceIndex
            onActivated: vm.changeMinChoice(index)
        }
    }
    RowLayout {
        Label { text: "数量" }
        Button { Layout.fillWidth: true; text: "2个"; flat: true; onClicked: vm.changeOptionCount(2) }
        Button { Layout.fillWidth: true; text: "4个"; flat: true; onClicked: vm.changeOptionCount(4) }
        SpinBox {
            Layout.preferredWidth: 110
            from: 2
            to: 10
            value: vm.configOptionCount
            onValueModified: vm.changeOptionCount(value)
        }
    }
    Repeater {
        model: vm.configOptions
        delegate: RowLayout {
            Layout.fillWidth: true
            Label { text: String.fromCharCode(65 + modelData.choiceIndex) }
            TextField {
                Layout.fillWidth: true
                text: modelData.content
                maximumLength: limits.optionLength
                onEditingFinished: modelData.content = text.trim()
            }
        }
    }
}
