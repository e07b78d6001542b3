.pragma library

// Time texts of the record pages; every function takes milliseconds.

// Every part of a date or a time of day is written with two digits ("2024-03-05 09:05:03"):
// unpadded seconds read as another time ("0:30:3").
function pad2(n) {
    return n < 10 ? "0" + n : "" + n
}

function timestampToTime(ms) {
    if (!(ms > 0))
        return ""
    return timestampToShortDate(ms) + " " + timestampToShortTime(ms)
}

function timestampToShortDate(ms) {
    if (!(ms > 0))
        return ""
    var d = new Date(ms)
    return d.getFullYear() + "-" + pad2(d.getMonth() + 1) + "-" + pad2(d.getDate())
}

function timestampToShortTime(ms) {
    if (!(ms > 0))
        return ""
    var d = new Date(ms)
    return pad2(d.getHours()) + ":" + pad2(d.getMinutes()) + ":" + pad2(d.getSeconds())
}

function timestampToDisplay(ms) {
    var day = 24 * 3600 * 1000
    var days = Math.floor(ms / day)
    var rest = ms - days * day
    var hours = Math.floor(rest / 3600000)
    rest -= hours * 3600000
    var minutes = Math.floor(rest / 60000)
    rest -= minutes * 60000
    var seconds = Math.round(rest / 1000)
    var text = ""
    if (days > 0) text += days + "天 "
    if (hours > 0) text += hours + "小时 "
    if (minutes > 0) text += minutes + "分 "
    if (seconds > 0) text += seconds + "秒 "
    return text
}

function fixZeroStart(n, width) {
    var zeros = ""
    for (var i = 0; i < width - 1; ++i)
        zeros += "0"
    var text = zeros + n
    return text.substr(text.length - width)
}

function timeToClock(ms) {
    var seconds = Math.round(ms / 1000 % 60)
    var minutes = Math.round((ms - seconds * 1000) / 60000)
    if (minutes < 0)
        minutes = 0
    return fixZeroStart(minutes, 2) + ":" + fixZeroStart(seconds, 2)
}
