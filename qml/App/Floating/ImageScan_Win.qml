import QtQuick 2.15
import QtQuick.Window 2.15
import FramelessWindow 1.0
import ImageScan_Floating 1.0
import "../../DrawExt/Adorn"
import "../../DrawExt/Button"
import ColorTheme 1.0
import ButtonExTheme 1.0

// The floating picture viewer opened by ImageScan_Floating.
FramelessWindow {
    id: win
    objectName: "imageScanWin"
    title: "图片查看器"
    headerHeight: 30
    resizable: true
    showTaskbar: true
    minimumWidth: ImageScan_Floating.minWindowWidth
    minimumHeight: ImageScan_Floating.minWindowHeight
    width: ImageScan_Floating.minWindowWidth
    height: ImageScan_Floating.minWindowHeight
    color: "transparent"

    function toggleMax() {
        if (win.visibility === Window.Maximized || win.visibility === Window.FullScreen)
            win.showNormal()
        else
            win.showMaximized()
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
        border.width: 1
        border.color: ColorTheme.primary

        Item {
            id: head
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 1
            height: 30

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 120
                elide: Text.ElideMiddle
                text: ImageScan_Floating.imageName
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: ColorTheme.text
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                IconButton {
                    width: 40
                    icon: win.visibility === Window.Maximized ? "restore" : "max"
                    onClicked: win.toggleMax()
                }
                IconButton {
                    width: 40
                    icon: "close"
                    hoverColor: ButtonExTheme.closeHover
                    onClicked: win.close()
                }
            }
        }

        ImageScan {
            id: scan
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: head.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 1
            canOpen: false
            canMax: false
            window: win
            onClosed: win.close()
            Component.onCompleted: scan.load(ImageScan_Floating.imagePath)
        }
    }
}
