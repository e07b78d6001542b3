import QtQuick 2.15
import ColorTheme 1.0

// The ranked rows of a responder or sign-in list: rank, seat, name and the time taken; on a
// graded list a second line with the grade and the 对/错 buttons, so that a row fits the
// launcher's width.
Column {
    id: list
    property var model: null
    property bool gradable: false
    signal graded(int row, int column, bool right)
    width: parent ? parent.width : 331
    spacing: 4

    Repeater {
        model: list.model
        delegate: Rectangle {
            objectName: "rankRow" + index
            width: list.width
            height: list.gradable ? 68 : 36
            radius: 4
            color: index % 2 ? "#f7f9fc" : "#eef3fb"

            Item {
                id: line
                x: 8
                width: parent.width - 16
                height: 36
                Text {
                    id: rank
                    anchors.verticalCenter: parent.verticalCenter
                    text: "第" + model.rank + "名"
                    width: 52
                    font.pixelSize: 14
                    font.bold: true
                    color: ColorTheme.primary
                }
                Text {
                    id: seat
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: rank.right
                    text: model.row + "排" + model.column + "座"
                    width: 62
                    font.pixelSize: 14
                    color: ColorTheme.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: seat.right
                    anchors.right: time.left
                    anchors.rightMargin: 6
                    text: model.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: ColorTheme.text
                }
                Text {
                    id: time
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    text: (model.timeSpan / 1000).toFixed(2) + " 秒"
                    font.pixelSize: 14
                    color: ColorTheme.textMuted
                }
            }
            Row {
                visible: list.gradable
                anchors.top: line.bottom
                anchors.right: parent.right
                anchors.rightMargin: 8
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 56
                    font.pixelSize: 14
                    text: model.grade === 1 ? "✓ 正确" : model.grade === 0 ? "✗ 错误" : "未评判"
                    color: model.grade === 1 ? "#18a058" : model.grade === 0 ? ColorTheme.danger : ColorTheme.textMuted
                }
                ActionButton {
                    objectName: "gradeRight" + index
                    text: "对"
                    width: 56
                    height: 26
                    highlighted: model.grade === 1
                    onClicked: { model.grade = 1; list.graded(model.row, model.column, true) }
                }
                ActionButton {
                    objectName: "gradeWrong" + index
                    text: "错"
                    width: 56
                    height: 26
                    highlighted: model.grade === 0
                    onClicked: { model.grade = 0; list.graded(model.row, model.column, false) }
                }
            }
        }
    }
}
