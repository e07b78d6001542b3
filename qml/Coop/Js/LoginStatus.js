.pragma library

// The login status line of the seat home page.
var texts = {
    "0": "未登录", "1": "登录成功", "2": "连接中", "3": "连接失败", "4": "连接断开", "5": "验证中",
    "6": "验证超时", "7": "登出", "-1": "位置已占用", "-2": "密码错误", "-3": "ip限制", "-4": "mac限制",
    "-5": "版本不匹配", "-6": "座位不存在", "-7": "登录过于频繁", "-8": "座位已满",
    // A refusal whose code the central's table does not have.
    "-9": "登录被拒绝"
}

function convertStatus(status) {
    var text = texts[String(status)]
    return text === undefined ? "" : text
}
