import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Record_PageVModel 1.0
import MenuArgPart 1.0
import ColorTheme 1.0
import "../../Draw/Js/time.js" as JsTime

// The records page: filters, the entries newest first with their check boxes, and the detail
// page of the selected entry.
Item {
    id: page
    objectName: "recordPage"

    readonly property var typeNames: ["全部", "开始", "签到", "签到活动", "抢答", "抢答活动", "投票", "投票活动",
                                      "判断", "判断活动", "结束"]
    readonly property var detailPages: ["", "RecordBegin_SubPage.qml", "RecordSignIn_SubPage.qml",
                                        "RecordSignInActivity_SubPage.qml", "RecordResponder_SubPage.qml",
                                        "RecordResponderActivity_SubPage.qml", "RecordVote_SubPage.qml",
                                        "RecordVoteActivity_SubPage.qml", "RecordTrueOfFalse_SubPage.qml",
                                        "RecordTrueOfFalseActivity_SubPage.qml", "RecordEnd_SubPage.qml"]
    function convertName(type) { return type > 0 && type < typeNames.length ? typeNames[type] : "" }

    Record_PageVModel {
        id: vm
        onRecordSelected: {
            detail.source = ""
            if (MenuArgPart.logIdentity > 0 && MenuArgPart.logType > 0 && MenuArgPart.logType < page.detailPages.length)
                detail.source = "../SubPage/" + page.detailPages[MenuArgPart.logType]
        }
    }
    Component.onCompleted: { vm.componentLoad(); vm.refresh() }
    Connections {
        target: MenuArgPart
        function onLogIdentityChanged() { if (MenuArgPart.logIdentity <= 0) detail.source = "" }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Label { text: "起止日期" }
            TextField { placeholderText: "yyyy-MM-dd"; width: 110; text: vm.beginDate; onEditingFinished: vm.beginDate = text }
            TextField { placeholderText: "yyyy-MM-dd"; width: 110; text: vm.endDate; onEditingFinished: vm.endDate = text }
            CheckBox { text: "只包含协作"; checked: vm.onlyCooperation; onClicked: vm.changeOnlyCoperation(checked) }
            CheckBox { text: "只包含集控"; checked: vm.onlyCentralControl; onClicked: vm.changeOnlyCentralControl(checked) }
            ComboBox {
                model: vm.recordTypes.map(function (t) { return page.typeNames[Number(t)] })
                currentIndex: vm.recordTypeIndex
                onActivated: vm.recordTypeIndex = index
            }
            TextField { placeholderText: "标识"; width: 170; text: vm.identityStr; onEditingFinished: vm.identityStr = text }
            Switch { text: "更多查询"; checked: vm.moreCondition; onToggled: vm.moreCondition = checked }
            TextField {
                visible: vm.moreCondition
                placeholderText: "团队名称"
                width: 120
                text: vm.teamName
                onEditingFinished: vm.teamName = text
            }
            Button { text: "刷新"; onClicked: vm.refresh() }
            CheckBox {
                text: "全选"
                tristate: true
                checkState: vm.allChildrenChecked ? Qt.Checked : (vm.anyChildChecked ? Qt.PartiallyChecked : Qt.Unchecked)
                nextCheckState: function () { vm.updateAllCheck(); return checkState }
            }
            Button { text: "删除"; enabled: vm.anyChildChecked && !MenuArgPart.logining; onClicked: vm.deleteRecords() }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            ListView {
                id: list
                objectName: "recordList"
                Layout.preferredWidth: 520
                Layout.fillHeight: true
                clip: true
                model: vm.records
                header: Button {
                    visible: vm.haveNewRecord
                    height: visible ? implicitHeight : 0
                    text: "加载新记录"
                    onClicked: vm.pullup()
                }
                footer: Button {
                    visible: !vm.haveEndRecord
                    height: visible ? implicitHeight : 0
                    text: "加载更多"
                    onClicked: vm.pulldown()
                }
                onAtYEndChanged: if (atYEnd && count > 0 && !vm.haveEndRecord) vm.pulldown()
                delegate: Rectangle {
                    width: list.width
                    height: 36
                    color: MenuArgPart.logIdentity === identity && MenuArgPart.logBatch === batch
                           && MenuArgPart.logNumber === number ? "#e6f0fd" : "white"
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        spacing: 8
                        CheckBox { checked: model.checked; onClicked: vm.changeItemCheck(index, checked) }
                        Text { text: identityStr; color: ColorTheme.text; Layout.preferredWidth: 150 }
                        Text { text: number; color: ColorTheme.text; Layout.preferredWidth: 30 }
                        // An interrupted activity says so under its type, in the type's own column:
                        // the row keeps its width for the time.
                        ColumnLayout {
                            Layout.preferredWidth: 70
                            spacing: 0
                            Text { text: page.convertName(logType); color: ColorTheme.text; Layout.fillWidth: true }
                            Text {
                                objectName: "interruptedTag"
                                visible: model.interrupted
                                text: "已中断"
                                color: "#d9363e"
                                font.pixelSize: 10
                                Layout.fillWidth: true
                            }
                        }
                        Text {
                            objectName: "recordTime"
                            text: JsTime.timestampToTime(logTime)
                            color: ColorTheme.textMuted
                            Layout.fillWidth: true
                        }
                    }
                    MouseArea { anchors.fill: parent; anchors.leftMargin: 40; onClicked: vm.selectRecord(index) }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 6
                Label {
                    objectName: "interruptedNotice"
                    visible: vm.selectedInterrupted && detail.source != ""
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: "#d9363e"
                    text: "此活动因程序意外退出而中断，结果不完整"
                }
                Loader {
                    id: detail
                    objectName: "recordDetail"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }

    Popup {
        visible: MenuArgPart.logImagePath !== ""
        anchors.centerIn: parent
        modal: true
        onClosed: MenuArgPart.logImagePath = ""
        Image {
            source: MenuArgPart.logImagePath !== "" ? "file:///" + MenuArgPart.logImagePath : ""
            fillMode: Image.PreserveAspectFit
            width: Math.min(sourceSize.width, page.width * 0.8)
            height: Math.min(sourceSize.height, page.height * 0.8)
        }
    }
}
