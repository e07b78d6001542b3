import QtQuick 2.15
import QtQuick.Controls 2.15
import ColorTheme 1.0

// The answer time of a question as minutes and seconds (0 and 0: no limit).
Row {
    id: limit
    property int minutes: 0
    property int seconds: 0
    signal minutesEdited(int value)
    signal secondsEdited(int value)
    spacing: 4

    component Unit: Text {
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 14
        color: ColorTheme.text
    }
    Unit { text: "限时" }
    SpinBox {
        objectName: "limitMinutes"
        width: 104
        from: 0
        to: 59
        editable: true
        value: limit.minutes
        onValueModified: limit.minutesEdited(value)
    }
    Unit { text: "分" }
    SpinBox {
        objectName: "limitSeconds"
        width: 104
        from: 0
        to: 59
        editable: true
        value: limit.seconds
        onValueModified: limit.secondsEdited(value)
    }
    Unit { text: "秒" }
}
