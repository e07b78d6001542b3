import QtQuick 2.15
import ImageScan_Floating 1.0
import ColorTheme 1.0

// The question's picture as it arrives, with the share of its pieces received so far; a click
// opens it in the full image viewer.
Item {
    id: picture
    property string path: ""
    property int stockCount: 0
    property int receivedCount: 0

    visible: stockCount > 0
    width: parent ? parent.width : 300
    height: visible ? 180 : 0

    Image {
        id: image
        anchors.left: parent.left
        height: parent.height - 20
        width: parent.width
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        source: picture.path !== "" && picture.receivedCount >= picture.stockCount ? "image://png/" + picture.path : ""
        asynchronous: true
        MouseArea {
            anchors.fill: parent
            onClicked: if (picture.path !== "")
                           ImageScan_Floating.showImageWindow(picture.path, "png", picture.path.split("/").pop(), -1, 0, 0)
        }
    }
    Text {
        anchors.bottom: parent.bottom
        text: picture.stockCount > 0 ? Math.floor(100 * Math.min(picture.receivedCount, picture.stockCount)
                                                  / picture.stockCount) + "%" : ""
        color: ColorTheme.textMuted
        font.pixelSize: 12
    }
}
