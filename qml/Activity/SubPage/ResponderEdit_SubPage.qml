import QtQuick 2.15
import ResponderEdit_SubPageVModel 1.0

// The responder template editor.
TemplateEditDialog {
    objectName: "responderEdit"
    kindWord: "抢答"
    editor: ResponderEdit_SubPageVModel { id: vm; Component.onCompleted: componentLoad() }
}
