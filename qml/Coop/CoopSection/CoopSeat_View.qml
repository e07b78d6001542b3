import QtQuick 2.15
import SeatLoginPart 1.0
import ColorTheme 1.0

// The chosen central's seat chart: a seat taken by another PC is grey; clicking a free seat
// picks it for the login.
Item {
    id: chart
    property string queryKey: ""
    readonly property int rows: Math.max(1, SeatLoginPart.rowCount)
    readonly property int columns: Math.max(1, SeatLoginPart.columnCount)
    readonly property real cell: Math.min(width / columns, height / rows)

    Repeater {
        model: SeatLoginPart.seats
        delegate: Rectangle {
            objectName: "seatCell_" + modelData.row + "_" + modelData.column
            x: (modelData.column - 1) * chart.cell + 2
            y: (modelData.row - 1) * chart.cell + 2
            width: chart.cell - 4
            height: chart.cell - 4
            radius: 4
            readonly property bool mine: SeatLoginPart.row === modelData.row && SeatLoginPart.column === modelData.column
            color: mine ? ColorTheme.primary : (modelData.online ? "#c8ced8" : "#e8eef8")
            Text {
                anchors.centerIn: parent
                width: parent.width - 4
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                // The central names the seats: its text is shown as it is, never as markup.
                textFormat: Text.PlainText
                text: modelData.name
                color: parent.mine ? "white" : ColorTheme.text
                font.pixelSize: 12
            }
            MouseArea {
                anchors.fill: parent
                enabled: !modelData.online
                onClicked: { SeatLoginPart.row = modelData.row; SeatLoginPart.column = modelData.column }
            }
        }
    }
}
