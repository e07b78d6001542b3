import QtQuick 2.15
import ColorTheme 1.0

// One "label value" line of a record page.
Row {
    property string label: ""
    property string value: ""
    spacing: 6
    Text { text: parent.label; color: ColorTheme.textMuted; font.pixelSize: 14 }
    Text { text: parent.value; textFormat: Text.PlainText; color: ColorTheme.text; font.pixelSize: 14; wrapMode: Text.Wrap }
}
