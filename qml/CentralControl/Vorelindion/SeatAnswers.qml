import QtQuick 2.15
import MemberPart 1.0
import ColorTheme 1.0

// The seats of the roster with what each answered: `answered(seat)` says whether the seat has
// an answer and `describe(seat)` what to show for it.
Flow {
    id: flow
    property var answered: function(seat) { return false }
    property var describe: function(seat) { return "" }
    width: parent ? parent.width : 331
    spacing: 6

    Repeater {
        model: MemberPart.seats
        delegate: Rectangle {
            readonly property bool has: flow.answered(modelData)
            width: Math.floor((flow.width - flow.spacing) / 2)
            height: 44
            radius: 4
            color: has ? "#e8f4ec" : (modelData.online ? "#f4f6fa" : "#e1e1e1")
            border.color: has ? "#18a058" : "#d0d7e2"
            Column {
                anchors.centerIn: parent
                Text { text: modelData.name; textFormat: Text.PlainText; font.pixelSize: 12; color: ColorTheme.text
                       anchors.horizontalCenter: parent.horizontalCenter }
                Text { text: parent.parent.has ? flow.describe(modelData) : (modelData.online ? "未作答" : "离线")
                       font.pixelSize: 12; color: ColorTheme.textMuted
                       anchors.horizontalCenter: parent.horizontalCenter }
            }
        }
    }
}
