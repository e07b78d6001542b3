import QtQuick 2.15
import QtQuick.Controls 2.15
import QtMultimedia 5.15
import Camera_PageVModel 1.0
import CameraDevice_Provider 1.0
import YUV420_Render 1.0
import ColorTheme 1.0

// The console's camera page ("视像展台"): the preview of one of this PC's cameras, photos of it,
// the photo folder, and the camera shared with every seat. Camera names are shown as plain text;
// results and failures come as notices of the console.
Rectangle {
    id: page
    objectName: "cameraPage"
    color: ColorTheme.pageBackground

    Camera_PageVModel { id: vmodel }
    YUV420_Render { id: render; objectName: "cameraPageRender" }

    Component.onCompleted: {
        vmodel.componentLoad()
        vmodel.attachRender(render)
        vmodel.nativeCamera.binding(CameraDevice_Provider)
        CameraDevice_Provider.beginRefresh()
    }
    Component.onDestruction: {
        vmodel.stop()
        vmodel.nativeCamera.unbinding()
    }

    Row {
        id: bar
        objectName: "cameraPageBar"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "视像展台"
            font.pixelSize: 18
            color: ColorTheme.text
        }
        ComboBox {
            id: chooser
            objectName: "cameraPageChooser"
            width: 240
            model: vmodel.nativeCamera.cameras
            currentIndex: vmodel.nativeCamera.cameraIndex
            displayText: currentIndex >= 0 && currentIndex < vmodel.nativeCamera.cameras.length
                         ? vmodel.nativeCamera.cameras[currentIndex].name : "无摄像头"
            delegate: ItemDelegate {
                width: chooser.width
                contentItem: Text { text: modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight }
            }
            contentItem: Text {
                leftPadding: 8
                verticalAlignment: Text.AlignVCenter
                text: chooser.displayText
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            onActivated: {
                vmodel.nativeCamera.cameraIndex = index
                vmodel.cameraSelected()
            }
        }
        Button {
            objectName: "previewButton"
            text: "预览"
            highlighted: vmodel.started && !vmodel.sharing
            onClicked: vmodel.preview()
        }
        Button {
            objectName: "presentButton"
            text: "视像展台"
            highlighted: vmodel.sharing
            onClicked: vmodel.visualPresenter()
        }
        Button {
            objectName: "photoFolderButton"
            text: "打开文件夹"
            onClicked: vmodel.openPhotoFolder()
        }
        Button {
            objectName: "photoButton"
            text: "拍照"
            enabled: vmodel.started
            onClicked: vmodel.takePhoto()
        }
        Button {
            objectName: "stopButton"
            text: "停止"
            enabled: vmodel.started
            onClicked: vmodel.stop()
        }
    }

    VideoOutput {
        objectName: "cameraPagePicture"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 12
        source: render
        fillMode: VideoOutput.PreserveAspectFit
        Text {
            anchors.centerIn: parent
            visible: !vmodel.started
            text: "选择摄像头后点击“预览”"
            color: ColorTheme.textMuted
            font.pixelSize: 16
        }
    }

    // The camera list is being read.
    Rectangle {
        objectName: "cameraPageBusy"
        anchors.fill: parent
        visible: CameraDevice_Provider.running
        color: "#66000000"
        Text { anchors.centerIn: parent; text: "正在查找摄像头..."; color: "white"; font.pixelSize: 18 }
        MouseArea { anchors.fill: parent }
    }
}
