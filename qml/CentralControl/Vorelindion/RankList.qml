import QtQuick 2.15
import ColorTheme 1.0

// The ranked rows of a responder or sign-in list: rank, seat, name and the time taken.
Column {
    id: list
    property var model: null
    property bool gradable: false
    signal graded(int row, int column, bool right)
    width: parent ? parent.width : 600
    spacing: 4

    Repeater {
        model: list.model
        delegate: Rectangle {
            width: list.width
            height: 36
            radius: 4
            color: index % 2 ? "#f7f9fc" : "#eef3fb"
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                spacing: 16
                Text { text: "第" + model.rank + "名"; width: 70; font.pixelSize: 14; font.bold: true
                       color: ColorTheme.primary }
                Text { text: model.row + "排" + model.column + "座"; width: 90; font.pixelSize: 14; color: ColorTheme.text }
                Text { text: model.name; width: 160; elide: Text.ElideRight; font.pixelSize: 14; color: ColorTheme.text }
                Text { text: (model.timeSpan / 1000).toFixed(2) + " 秒"; width: 90; font.pixelSize: 14
                       color: ColorTheme.textMuted }
                Text { visible: list.gradable; width: 40; font.pixelSize: 14
                       text: model.grade === 1 ? "✓" : model.grade === 0 ? "✗" : ""
                       color: model.grade === 1 ? "#18a058" : ColorTheme.danger }
                ActionButton { visible: list.gradable; text: "对"; width: 44; height: 26
                               onClicked: { model.grade = 1; list.graded(model.row, model.column, true) } }
                ActionButton { visible: list.gradable; text: "错"; width: 44; height: 26
                               onClicked: { model.grade = 0; list.graded(model.row, model.column, false) } }
            }
        }
    }
}
