import QtQuick 2.15
import ColorTheme 1.0

// One line of a record page's table: the cells' texts in columns of the given widths.
Row {
    property var cells: []
    property var widths: []
    property bool heading: false
    spacing: 8
    Repeater {
        model: parent.cells.length
        Text {
            width: parent.widths[index] || 80
            text: parent.cells[index]
            textFormat: Text.PlainText
            font.bold: parent.heading
            color: ColorTheme.text
            elide: Text.ElideRight
        }
    }
}
