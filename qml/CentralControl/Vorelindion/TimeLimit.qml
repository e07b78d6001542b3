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

    // Hands over what a box holds while its editing has not finished (a click on a button does
    // not finish it): for the start of a round, which runs with what the boxes show.
    function commit() {
        const m = typed(minutesBox)
        if (m !== minutesBox.value)
            limit.minutesEdited(m)
        const s = typed(secondsBox)
        if (s !== secondsBox.value)
            limit.secondsEdited(s)
    }
    // The value a box's text stands for, within the box's range; its value while the text stands
    // for none (an emptied box).
    function typed(box) {
        const value = box.valueFromText(box.contentItem.text, box.locale)
        return isNaN(value) ? box.value : Math.max(box.from, Math.min(box.to, Math.round(value)))
    }

    component Unit: Text {
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 14
        color: ColorTheme.text
    }
    Unit { text: "限时" }
    SpinBox {
        id: minutesBox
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
        id: secondsBox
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
