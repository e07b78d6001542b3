import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import FileDistributeModule 1.0
import ColorTheme 1.0
import "../../DrawExt/Adorn"

// The teacher's file distribution: the files of the next round (at most five), the seats that get
// them with each seat's progress, and the round's controls. Files can only be changed while no
// round runs.
Rectangle {
    id: view
    objectName: "fileDistributeView"
    readonly property var m: FileDistributeModule
    color: ColorTheme.pageBackground

    // The synchronised video of the round's videos, where the program carries it.
    OptionalSingleton { id: videoSync; name: "VideoSyncPart" }
    readonly property var videoSyncPart: videoSync.instance
    OptionalSingleton { id: notices; name: "NoticeConsole_Floating" }
    Connections {
        target: view.videoSyncPart
        ignoreUnknownSignals: true
        function onOpenFailed() {
            if (notices.instance)
                notices.instance.notice("同步影院", "视频无法打开", 2)
        }
    }

    function sizeText(bytes) {
        if (!(bytes > 0))
            return "0 B"
        var units = ["B", "KB", "MB", "GB", "TB"]
        var i = 0
        var v = bytes
        while (v >= 1024 && i < units.length - 1) {
            v /= 1024
            ++i
        }
        return (i === 0 ? v : v.toFixed(1)) + " " + units[i]
    }
    // A file the synchronised video can play.
    function isVideo(ext) { return videoSyncPart !== null && videoSyncPart.supportFormat(String(ext)) }
    function folderUrl(path) { return (path.charAt(0) === "/" ? "file://" : "file:///") + path }

    // What one file of the round has reached.
    function fileState(file) {
        if (file.fileException)
            return "文件异常"
        if (file.targetCount > 0 && file.completedCount >= file.targetCount)
            return "已完成 " + file.completedCount + "/" + file.targetCount
        // A round that was stopped before every seat had the file says how far it got.
        if (!view.m.started) {
            if (file.targetCount <= 0)
                return "待下发"
            var missed = file.failedCount + file.offlineCount
            return "已停止 " + file.completedCount + "/" + file.targetCount
                   + (missed > 0 ? "，未收到 " + missed : "")
        }
        if (file.issueSkiped)
            return "补发中"
        return "组播 " + file.issueMulticastCount + "/" + file.issueStockCount
    }
    // What one seat holds of the round's files; reads every row so that the text follows them.
    function seatState(seat) {
        var items = seat.distributeItems
        var received = 0
        var total = 0
        var reported = false
        var failed = false
        for (var i = 0; i < items.length; ++i) {
            failed = failed || items[i].receiveError
            received += items[i].receivedCount
            total += items[i].totalCount
            reported = reported || items[i].reported
        }
        if (!failed && total > 0 && received >= total)
            return "已完成"
        // A seat away is shown away, also when the round counts its files failed.
        if (!seat.online)
            return "离线"
        if (failed)
            return "接收失败"
        if (!view.m.started || total === 0)
            return "就绪"
        if (!reported)
            return "等待"
        return Math.floor(received * 100 / total) + "%"
    }

    component Action: Rectangle {
        id: action
        property string text: ""
        property bool highlighted: false
        signal clicked()
        width: Math.max(64, label.implicitWidth + 22)
        height: 30
        radius: 4
        opacity: enabled ? 1 : 0.4
        color: highlighted ? ColorTheme.primary : (area.pressed ? "#dbe8fb" : "#eef3fb")
        border.color: ColorTheme.primary
        Text { id: label; anchors.centerIn: parent; text: action.text; font.pixelSize: 13
               color: action.highlighted ? "white" : ColorTheme.primary }
        MouseArea { id: area; anchors.fill: parent; onClicked: action.clicked() }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 10
        contentHeight: body.height
        clip: true

        Column {
            id: body
            width: parent.width
            spacing: 8

            Text {
                objectName: "activityHeading"
                text: "文件下发" + (view.m.started ? ">>下发中" : ">>准备")
                color: ColorTheme.primary
                font.pixelSize: 18
                font.bold: true
            }

            // ---- files ----
            Flow {
                width: parent.width
                spacing: 6
                Action {
                    objectName: "addFileButton"
                    text: "添加"
                    enabled: !view.m.started && view.m.fileCount < view.m.fileMaxCount
                    onClicked: fileDialog.open()
                }
                Action {
                    objectName: "clearFilesButton"
                    text: "清除"
                    enabled: !view.m.started && view.m.fileCount > 0
                    onClicked: view.m.fileClear()
                }
                Text {
                    height: 30
                    verticalAlignment: Text.AlignVCenter
                    text: "文件 " + view.m.fileCount + "/" + view.m.fileMaxCount
                    font.pixelSize: 13
                    color: ColorTheme.textMuted
                }
            }
            Text {
                objectName: "defaultFolderText"
                width: parent.width
                text: "默认目录: " + view.m.defaultFolder
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 12
                color: ColorTheme.textMuted
            }
            Text {
                visible: view.m.fileCount === 0
                text: "请添加要下发的文件"
                font.pixelSize: 13
                color: ColorTheme.textMuted
            }
            Repeater {
                model: view.m.files
                delegate: Rectangle {
                    objectName: "distributeFile" + index
                    width: body.width
                    height: 58
                    radius: 4
                    color: "#ffffff"
                    border.color: modelData.fileException ? ColorTheme.danger : "#d0d7e2"
                    Column {
                        x: 8
                        y: 6
                        width: parent.width - buttons.width - 24
                        spacing: 2
                        Text { width: parent.width; text: modelData.fileName; elide: Text.ElideMiddle
                               font.pixelSize: 13; color: ColorTheme.text; textFormat: Text.PlainText }
                        Text { width: parent.width; elide: Text.ElideRight
                               text: view.sizeText(modelData.totalSize) + "  " + view.fileState(modelData)
                               font.pixelSize: 12
                               color: modelData.fileException ? ColorTheme.danger : ColorTheme.textMuted }
                        Rectangle {
                            width: parent.width
                            height: 4
                            radius: 2
                            color: "#e4e9f2"
                            Rectangle {
                                height: parent.height
                                radius: 2
                                color: "#18a058"
                                width: modelData.targetCount > 0
                                       ? parent.width * Math.min(1, modelData.completedCount / modelData.targetCount) : 0
                            }
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Action {
                            objectName: "videoSyncButton" + index
                            text: "同步影院"
                            visible: view.m.started && view.isVideo(modelData.ext)
                            onClicked: view.m.videoSync(modelData.identity)
                        }
                        Action {
                            text: "移除"
                            visible: !view.m.started
                            onClicked: view.m.fileRemove(modelData.identity)
                        }
                    }
                }
            }

            // ---- seats ----
            Flow {
                width: parent.width
                spacing: 6
                Text {
                    objectName: "seatCountText"
                    height: 30
                    verticalAlignment: Text.AlignVCenter
                    text: "下发成员 " + view.m.completedCount + "/" + view.m.totalCount
                    font.pixelSize: 14
                    color: ColorTheme.text
                }
                Action {
                    text: "刷新下发成员"
                    enabled: !view.m.started
                    onClicked: view.m.reload()
                }
                CheckBox {
                    objectName: "offLineCheck"
                    text: "离线检测"
                    checked: view.m.offLineToFinish
                    onToggled: view.m.changeOffLineToFinish(checked)
                }
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: view.m.distributeSeats
                    delegate: Rectangle {
                        objectName: "distributeSeat" + index
                        readonly property string seatText: view.seatState(modelData)
                        width: 104
                        height: 42
                        radius: 4
                        color: seatText === "已完成" ? "#e8f4ec" : (modelData.online ? "#ffffff" : "#e1e1e1")
                        border.color: seatText === "已完成" ? "#18a058"
                                                           : (seatText === "接收失败" ? ColorTheme.danger : "#d0d7e2")
                        Column {
                            anchors.centerIn: parent
                            Text { text: modelData.name; font.pixelSize: 12; color: ColorTheme.text
                                   textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter }
                            Text { text: parent.parent.seatText; font.pixelSize: 12; color: ColorTheme.textMuted
                                   anchors.horizontalCenter: parent.horizontalCenter }
                        }
                    }
                }
            }

            // ---- the round ----
            Flow {
                width: parent.width
                spacing: 6
                Action {
                    objectName: "beginFinishButton"
                    text: "下发且自动结束"
                    visible: !view.m.started
                    enabled: view.m.fileCount > 0
                    highlighted: true
                    onClicked: {
                        view.m.changeCheckToFinish(true)
                        view.m.begin()
                    }
                }
                Action {
                    objectName: "beginKeepButton"
                    text: "下发且保持状态"
                    visible: !view.m.started
                    enabled: view.m.fileCount > 0
                    onClicked: {
                        view.m.changeCheckToFinish(false)
                        view.m.begin()
                    }
                }
                Action {
                    objectName: "endButton"
                    text: "停止"
                    visible: view.m.started
                    onClicked: view.m.end()
                }
                Action {
                    objectName: "leaveButton"
                    text: "退出"
                    onClicked: view.m.leave()
                }
            }
        }
    }

    // The synchronised video, over the page while it runs.
    Loader {
        objectName: "videoSyncSlot"
        anchors.fill: parent
        active: view.videoSyncPart !== null && view.videoSyncPart.identity !== 0
        source: "qrc:///CentralControl/Vorelindion/VideoSync_Panel.qml"
        onLoaded: item.part = view.videoSyncPart
    }

    UserFileDialog {
        id: fileDialog
        objectName: "distributeFileDialog"
        startFolder: view.folderUrl(view.m.defaultFolder)
        title: "选择文件"
        nameFilters: ["所有文件 (*)"]
        selectMultiple: true
        onAccepted: {
            for (var i = 0; i < fileUrls.length; ++i)
                view.m.fileAppend(fileUrls[i].toString())
        }
    }
}
