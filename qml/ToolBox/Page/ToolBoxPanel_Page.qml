import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import ToolBoxPanel_PageVModel 1.0
import ColorTheme 1.0
import "../SubPage"

// The tool box tab: 15 shortcuts a page. A click opens an entry, a long press edits it, dragging
// one onto another swaps them; "保存" stores the edits and swaps.
Item {
    id: page
    objectName: "toolBoxPanelPage"

    ToolBoxPanel_PageVModel { id: vm }
    Component.onCompleted: vm.componentLoad()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        GridView {
            id: grid
            objectName: "toolBoxGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            cellWidth: width / 3
            cellHeight: height / 5
            interactive: false
            model: vm.itemList
            delegate: Item {
                id: cell
                width: grid.cellWidth
                height: grid.cellHeight
                readonly property bool empty: model.path === "" || model.path === undefined

                Rectangle {
                    id: tile
                    width: cell.width - 8
                    height: cell.height - 8
                    x: 4
                    y: 4
                    radius: 6
                    color: drop.containsDrag ? "#dbe9fb" : "white"
                    border.color: "#e3e7ee"
                    Drag.active: area.drag.active
                    Drag.keys: ["toolBoxSlot"]
                    Drag.hotSpot.x: width / 2
                    Drag.hotSpot.y: height / 2
                    property int slotNumber: index + 1

                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: 40
                        height: 40
                        visible: !cell.empty
                        sourceSize: Qt.size(40, 40)
                        source: cell.empty ? "" : (model.imageData !== "" ? "image://base64Image/" + model.imageData
                                                                          : "image://fileIcon/" + model.path)
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: cell.empty
                        text: "+"
                        font.pixelSize: 26
                        color: ColorTheme.textMuted
                    }
                    Label {
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 8
                        width: parent.width - 8
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: model.name || ""
                        textFormat: Text.PlainText
                        color: ColorTheme.text
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        drag.target: tile
                        onPressAndHold: page.edit(index)
                        onClicked: cell.empty ? page.edit(index) : vm.itemOpen(index)
                        onReleased: {
                            const target = tile.Drag.target
                            tile.x = 4
                            tile.y = 4
                            if (target)
                                vm.itemExchange(tile.slotNumber, target.slotNumber)
                        }
                    }
                }
                DropArea {
                    id: drop
                    anchors.fill: parent
                    keys: ["toolBoxSlot"]
                    property int slotNumber: index + 1
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Button { Layout.fillWidth: true; text: "上一页"; enabled: vm.pageNumber > 1; onClicked: vm.pagePrevious() }
            Label { objectName: "toolBoxPages"; text: vm.pageNumber + "/" + vm.pageCount; color: ColorTheme.text }
            Button { Layout.fillWidth: true; text: "下一页"; enabled: vm.pageNumber < vm.pageCount; onClicked: vm.pageNext() }
        }
        RowLayout {
            Layout.fillWidth: true
            Button { Layout.fillWidth: true; text: "添加页"; enabled: vm.pageCount < vm.pageMaxCount; onClicked: vm.pageInsert() }
            Button { Layout.fillWidth: true; text: "删除页"; enabled: vm.pageCount > 1 && vm.pageNumber > 1; onClicked: vm.pageRemove() }
            Button { Layout.fillWidth: true; text: "刷新"; onClicked: vm.pageReload() }
            Button { Layout.fillWidth: true; text: "保存"; highlighted: true; onClicked: vm.pageSave() }
        }
    }

    function edit(index) {
        vm.itemEdit(index)
        editor.toolBoxItem = vm.editToolBox
        editor.open()
    }

    ToolBoxEdit_SubPage { id: editor; onConfirmed: vm.itemModified() }
}
