import QtQuick 2.15
import MenuConsolePart 1.0

// One page of the console. It gets its address when it is first shown; `keep` decides whether it
// stays loaded once hidden.
Loader {
    id: page
    property int number: 0
    property string url: ""
    property bool keep: false
    property bool requested: false
    readonly property bool shown: MenuConsolePart.navNumber === number

    anchors.fill: parent
    visible: shown
    source: requested ? url : ""

    function unload() { requested = false }

    onShownChanged: {
        if (shown)
            requested = true
        else if (!keep)
            requested = false
    }
    Component.onCompleted: if (shown) requested = true
}
