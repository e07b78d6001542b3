import QtQuick 2.15
import ColorTheme 1.0

// The time left of a question with an answer time, as minutes:seconds.
Text {
    property int seconds: 0
    function pad(n) { return n < 10 ? "0" + n : "" + n }
    text: "剩余时间 " + pad(Math.floor(seconds / 60)) + ":" + pad(seconds % 60)
    color: seconds <= 10 ? "#ef5457" : ColorTheme.text
    font.pixelSize: 16
    font.bold: true
}
