import QtQuick 2.15
import QtQuick.Controls 2.15

// Holds one control (its only child, filling it) and, while the control is greyed, says what
// holds it as a tool tip. A disabled control takes no hover, so the pointer is watched here.
Item {
    id: holder
    // What keeps the control greyed, in the teacher's words; empty while it is offered.
    property string reason: ""
    readonly property Item control: children.length > 0 ? children[0] : null
    readonly property bool telling: hover.hovered && reason !== ""
    implicitWidth: control ? control.implicitWidth : 0
    implicitHeight: control ? control.implicitHeight : 0

    HoverHandler { id: hover; enabled: holder.reason !== "" }
    ToolTip.visible: telling
    ToolTip.text: reason
    ToolTip.delay: 300
}
