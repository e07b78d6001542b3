import QtQuick 2.15
import QtQuick.Controls 2.15
import ColorTheme 1.0

// One seat on the seat map: its name and place, online state, raised hand, name request, power
// countdown and tick mark. A right click opens the seat's menu.
Rectangle {
    id: tile
    property var seat: null
    property bool showScreen: true
    signal menuRequested(var seat, real x, real y)
    signal tickChanged()

    readonly property bool online: seat ? seat.online : false
    width: 150
    height: 104
    radius: 6
    color: online ? "#e8f5e9" : "#eceff4"
    border.width: seat && seat.selected ? 2 : 1
    border.color: seat && seat.selected ? ColorTheme.primary : (online ? "#43a047" : "#c5cbd6")

    // The seat's last screen report, when the seat map's 屏幕 switch is on.
    Image {
        objectName: "seatScreen"
        anchors.fill: parent
        anchors.margins: 3
        visible: tile.showScreen && seat && seat.screenReported && seat.screenUrl !== ""
        // Decoded off the GUI thread at the tile's size, never whole (a report may claim any size),
        // the seats' reports in turn: the seat's place comes first.
        source: visible ? "image://seatscreen/" + seat.row + "_" + seat.column + "/"
                          + encodeURIComponent(seat.screenUrl) : ""
        asynchronous: true
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
        cache: false
        opacity: 0.35
    }

    Column {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 4
        Text {
            objectName: "seatName"
            text: seat ? seat.name : ""
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.bold: true
            color: ColorTheme.text
            width: tile.width - 40
            elide: Text.ElideRight
        }
        Text {
            text: seat ? (seat.row + " 排 " + seat.column + " 列") : ""
            font.pixelSize: 11
            color: ColorTheme.textMuted
        }
        Text {
            objectName: "seatState"
            text: !seat ? "" : seat.powerRemains > 0 ? (seat.powerState === 2 ? "重启 " : "关机 ") + seat.powerRemains
                  : (online ? "在线" : "离线")
            font.pixelSize: 12
            color: online ? "#2e7d32" : ColorTheme.textMuted
        }
        Text {
            visible: online && seat.ip !== ""
            text: seat ? seat.ip : ""
            font.pixelSize: 10
            color: ColorTheme.textMuted
        }
    }

    // The seat's last power report: mains or battery, and the charge when it has a battery; on a
    // light ground, readable over the screen picture.
    Rectangle {
        anchors.fill: power
        anchors.margins: -3
        radius: 3
        color: "#e6ffffff"
        visible: power.visible
    }
    Text {
        id: power
        objectName: "seatPower"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        visible: online && seat.batteryReported
        text: !seat || !seat.batteryReported ? ""
              : (seat.acLineStatus === 0 ? "电池" : "电源")
                + (seat.batteryLifePercent >= 0 && seat.batteryLifePercent <= 100 ? " " + seat.batteryLifePercent + "%" : "")
        font.pixelSize: 11
        color: seat && seat.acLineStatus === 0 && seat.batteryLifePercent <= 20 ? "#d32f2f" : ColorTheme.textMuted
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        spacing: 4
        Rectangle {
            visible: seat ? seat.handsUp : false
            width: 22; height: 22; radius: 11; color: "#f08a24"
            Text { anchors.centerIn: parent; text: "举"; color: "white"; font.pixelSize: 11 }
        }
        Rectangle {
            visible: seat ? seat.nameEdit : false
            width: 22; height: 22; radius: 11; color: "#7e57c2"
            Text { anchors.centerIn: parent; text: "名"; color: "white"; font.pixelSize: 11 }
        }
    }

    CheckBox {
        anchors.right: parent.right
        anchors.top: parent.top
        width: 28
        height: 28
        checked: seat ? seat.selected : false
        onToggled: { seat.selected = checked; tile.tickChanged() }
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: {
            if (mouse.button === Qt.RightButton)
                tile.menuRequested(seat, mouse.x, mouse.y)
        }
    }
}
