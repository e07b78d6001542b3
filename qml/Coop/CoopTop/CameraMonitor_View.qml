import QtQuick 2.15
import QtQuick.Controls 2.15
import QtMultimedia 5.15
import YUV420_Render 1.0

// The seat's own camera while the teacher watches it: which cameras the seat has (the one being
// streamed marked), the preview, and the focus area; a press on the picture asks the camera to
// focus there until it is released. Camera names are shown as plain text.
Rectangle {
    id: view
    objectName: "cameraMonitorView"
    // The seat's camera sender (CameraSlaveModule).
    property var module: null

    width: 640
    height: 420
    radius: 6
    color: "#24324a"

    function cameraText(camera, index) {
        var side = camera.position === 0 ? " (-)" : camera.position === 1 ? " (背面)" : camera.position === 2 ? " (正面)" : ""
        return camera.name + side + (view.module && index === view.module.monitorIndex ? " 监控中" : "")
    }

    YUV420_Render { id: render; objectName: "cameraPreviewRender" }
    onModuleChanged: if (module) module.attachRender(render)

    Row {
        id: bar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "老师正在查看摄像头"
            color: "white"
            font.pixelSize: 14
        }
        Button {
            id: listButton
            objectName: "cameraListButton"
            text: "摄像头"
            onClicked: cameraList.open()
            Popup {
                id: cameraList
                objectName: "cameraList"
                y: listButton.height
                width: 300
                height: Math.min(240, 16 + 32 * (view.module ? view.module.cameras.length : 0))
                Column {
                    Repeater {
                        model: view.module ? view.module.cameras : []
                        delegate: Text {
                            width: 280
                            height: 32
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: view.cameraText(modelData, index)
                        }
                    }
                }
            }
        }
    }

    VideoOutput {
        id: output
        objectName: "cameraPreview"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 8
        source: render
        fillMode: VideoOutput.PreserveAspectFit
        // Where the picture lies inside the output (it keeps its shape, centred).
        readonly property real pictureScale: render.width > 0 && render.height > 0
                                             ? Math.min(width / render.width, height / render.height) : 0
        readonly property real pictureX: (width - render.width * pictureScale) / 2
        readonly property real pictureY: (height - render.height * pictureScale) / 2

        Text {
            anchors.centerIn: parent
            visible: !render.isRendered
            text: "正在打开摄像头..."
            color: "#d0d4dc"
            font.pixelSize: 18
        }
        Rectangle {
            objectName: "seatFocusArea"
            readonly property real scale: output.pictureScale
            visible: view.module !== null && view.module.focusState !== 0 && scale > 0
            x: output.pictureX + (view.module ? view.module.focusX : 0) * scale
            y: output.pictureY + (view.module ? view.module.focusY : 0) * scale
            width: (view.module ? view.module.focusWidth : 0) * scale
            height: (view.module ? view.module.focusHeight : 0) * scale
            color: "transparent"
            border.color: "#35d07f"
            border.width: 2
        }
        MouseArea {
            objectName: "seatFocusMouse"
            anchors.fill: parent
            onPressed: view.module.focusBegin(mouse.x - output.pictureX, mouse.y - output.pictureY,
                                              output.width, output.height)
            onReleased: view.module.focusEnd()
        }
    }
}
