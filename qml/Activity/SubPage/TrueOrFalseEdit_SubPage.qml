import QtQuick 2.15
import TrueOrFalseEdit_SubPageVModel 1.0

// The true/false template editor.
TemplateEditDialog {
    objectName: "trueOrFalseEdit"
    kindWord: "判断"
    editor: TrueOrFalseEdit_SubPageVModel { id: vm; Component.onCompleted: componentLoad() }
}
