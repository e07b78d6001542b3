import QtQuick 2.15
import QtQuick.Shapes 1.15
import "../Button"

// The mark of a notice type: 1 success, 2 warning, 3 message, 4 error; 0 shows nothing.
Item {
    id: root
    property int type: 0
    readonly property color tint: type === 1 ? "green" : type === 2 ? "orange"
                                : type === 3 ? "#1677ff" : type === 4 ? "red" : "transparent"
    implicitWidth: 18
    implicitHeight: 18
    visible: type >= 1 && type <= 4

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.tint
    }
    LineIcon {
        anchors.fill: parent
        anchors.margins: 2
        color: "white"
        lineWidth: 2
        name: root.type === 1 ? "check" : root.type === 4 ? "cross" : "bang"
    }
}
