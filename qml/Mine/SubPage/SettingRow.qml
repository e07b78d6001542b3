import QtQuick 2.15
import QtQuick.Layouts 1.15
import QtQuick.Controls 2.15
import ColorTheme 1.0

// One labelled row of a settings sub-page.
RowLayout {
    property alias label: caption.text
    Layout.fillWidth: true
    spacing: 8
    Label { id: caption; Layout.preferredWidth: 80; color: ColorTheme.text }
}
