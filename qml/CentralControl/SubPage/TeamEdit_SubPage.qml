import QtQuick 2.15
import QtQuick.Controls 2.15
import TeamEdit_SubPageVModel 1.0
import ColorTheme 1.0

// The team editor: the name, the grid size, the seats (a click on an empty cell adds one, the
// name field renames it), bindings of the picked seat, and dragging one cell onto another to
// exchange them. The team of the running session keeps its grid and seats.
Popup {
    id: dialog
    modal: true
    width: 760
    height: 560
    anchors.centerIn: Overlay.overlay

    TeamEdit_SubPageVModel { id: vmodel }
    property var picked: null
    onAboutToShow: { vmodel.componentLoad(); picked = null }

    Column {
        anchors.fill: parent
        spacing: 10
        Row {
            spacing: 10
            Text { anchors.verticalCenter: parent.verticalCenter; text: "班级名称"; color: ColorTheme.text }
            TextField { objectName: "teamNameField"; width: 200; text: vmodel.teamName; maximumLength: 40; onTextEdited: vmodel.teamName = text }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "行"; color: ColorTheme.text }
            SpinBox {
                from: 1; to: vmodel.maxRowCount; value: vmodel.rowCount; enabled: vmodel.canExchange
                onValueModified: if (!vmodel.editRowCount(value)) value = vmodel.rowCount
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "列"; color: ColorTheme.text }
            SpinBox {
                from: 1; to: vmodel.maxColumnCount; value: vmodel.columnCount; enabled: vmodel.canExchange
                onValueModified: if (!vmodel.editColumnCount(value)) value = vmodel.columnCount
            }
        }
        GridView {
            id: grid
            width: parent.width
            height: 380
            clip: true
            cellWidth: Math.floor(width / Math.max(1, vmodel.columnCount))
            cellHeight: 56
            interactive: false
            model: vmodel.seats
            delegate: Rectangle {
                id: cell
                width: grid.cellWidth - 6
                height: grid.cellHeight - 6
                radius: 4
                color: model.enabled ? (dialog.picked === model.index ? "#cfe3ff" : "#e8f5e9") : "#f4f6fa"
                border.color: "#c5cbd6"
                Drag.active: drag.drag.active
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 8
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: model.enabled ? model.name : "+"
                    textFormat: Text.PlainText
                    color: model.enabled ? ColorTheme.text : ColorTheme.textMuted
                    font.pixelSize: 13
                }
                MouseArea {
                    id: drag
                    anchors.fill: parent
                    drag.target: vmodel.canExchange ? cell : null
                    property real startX: 0
                    property real startY: 0
                    onPressed: { startX = cell.x; startY = cell.y }
                    onClicked: {
                        if (!model.enabled && vmodel.canExchange) {
                            model.enabled = true
                            model.name = "user" + (model.index + 1)
                        }
                        dialog.picked = model.enabled ? model.index : null
                    }
                    onReleased: {
                        if (!drag.drag.active)
                            return
                        var column = Math.floor((cell.x + cell.width / 2) / grid.cellWidth) + 1
                        var row = Math.floor((cell.y + cell.height / 2) / grid.cellHeight) + 1
                        vmodel.exchangeCell(model.row, model.column, row, column)
                    }
                }
            }
        }
        Row {
            spacing: 10
            visible: dialog.picked !== null
            Text { anchors.verticalCenter: parent.verticalCenter; text: "姓名"; color: ColorTheme.text }
            TextField {
                width: 140
                maximumLength: 20
                text: dialog.picked !== null ? vmodel.seats.data(vmodel.seats.index(dialog.picked, 0), 4) : ""
                onTextEdited: vmodel.seats.setData(vmodel.seats.index(dialog.picked, 0), text, 4)
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "绑定IP"; color: ColorTheme.text }
            TextField {
                width: 130
                text: dialog.picked !== null ? vmodel.seats.data(vmodel.seats.index(dialog.picked, 0), 7) : ""
                onTextEdited: vmodel.seats.setData(vmodel.seats.index(dialog.picked, 0), text, 7)
            }
            CheckBox {
                text: "限制IP"
                checked: dialog.picked !== null ? vmodel.seats.data(vmodel.seats.index(dialog.picked, 0), 8) : false
                onToggled: vmodel.seats.setData(vmodel.seats.index(dialog.picked, 0), checked, 8)
            }
            Button {
                text: "移除"
                enabled: vmodel.canExchange
                onClicked: { vmodel.seats.setData(vmodel.seats.index(dialog.picked, 0), false, 14); dialog.picked = null }
            }
        }
        Row {
            spacing: 10
            Button { objectName: "teamSaveButton"; text: "保存"; onClicked: { vmodel.save(); dialog.close() } }
            Button { text: "取消"; onClicked: dialog.close() }
        }
    }
}
