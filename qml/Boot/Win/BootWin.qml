import QtQuick 2.15
import QtQuick.Window 2.15
import CoopLimit 1.0

// The launcher window. Its four tabs (console panel, templates, tool box, mine) fill in as their
// pages are built.
Window {
    id: bootWin
    objectName: "bootWin"
    width: 355
    height: 666
    minimumWidth: 355
    maximumWidth: 355
    minimumHeight: 666
    maximumHeight: 666
    visible: true
    title: "Kestranel"
    color: "#f4f6fa"

    CoopLimit { id: limits }

    Text {
        anchors.centerIn: parent
        text: "Kestranel 1.6.2.0"
        font.pixelSize: 18
        color: "#33415c"
    }
}
