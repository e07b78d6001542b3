import QtQuick 2.15
import QtQuick.Controls 2.15

// A 13-colour palette: the fixed entries, then the user's own. A click picks a colour; a press
// and hold on a user colour opens a small editor, whose result goes to edited(color, index).
// An empty entry (no fill) is drawn crossed out.
Column {
    id: root
    property var colors: []
    property int fixedCount: 10
    property string current: ""
    property int swatch: 22
    signal picked(string color)
    signal edited(string color, int index)

    // What a press and hold on entry index does: a user colour opens the editor.
    function beginEdit(index) {
        if (index < root.fixedCount || index >= root.colors.length)
            return false
        editor.index = index
        editor.text = root.colors[index]
        editor.visible = true
        return true
    }
    // The editor's result: a "#rrggbb" text is handed on, anything else is ignored.
    function finishEdit(text) {
        editor.visible = false
        if (!/^#[0-9a-fA-F]{6}$/.test(text))
            return false
        root.edited(text.toLowerCase(), editor.index)
        return true
    }

    spacing: 4

    Flow {
        width: 7 * (root.swatch + 4)
        spacing: 4
        Repeater {
            model: root.colors
            delegate: Rectangle {
                width: root.swatch
                height: root.swatch
                radius: 3
                color: modelData === "" ? "white" : modelData
                border.width: modelData === root.current ? 2 : 1
                border.color: modelData === root.current ? "#2080f0" : "#c0c0c0"
                Rectangle {
                    visible: modelData === ""
                    anchors.centerIn: parent
                    width: parent.width * 1.2
                    height: 2
                    rotation: 45
                    color: "#ed1c24"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.picked(modelData)
                    onPressAndHold: root.beginEdit(index)
                }
            }
        }
    }

    TextField {
        id: editor
        property int index: -1
        visible: false
        width: 7 * (root.swatch + 4)
        placeholderText: "#rrggbb"
        onAccepted: root.finishEdit(text)
    }
}
