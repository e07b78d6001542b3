import QtQuick 2.15
import ColorTheme 1.0

// The time left of a question with an answer time, as minutes:seconds; once the teacher ended the
// round it says so (the count stops there and would otherwise read as still running).
Text {
    property int seconds: 0
    property bool ended: false
    property bool submitted: false
    function pad(n) { return n < 10 ? "0" + n : "" + n }
    objectName: "timeLeft"
    text: ended ? (submitted ? "已结束" : "已结束，未提交")
                : "剩余时间 " + pad(Math.floor(seconds / 60)) + ":" + pad(seconds % 60)
    color: ended ? ColorTheme.textMuted : (seconds <= 10 ? "#ef5457" : ColorTheme.text)
    font.pixelSize: 16
    font.bold: true
}
