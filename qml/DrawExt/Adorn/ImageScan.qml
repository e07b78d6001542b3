import QtQuick 2.15
import QtQuick.Controls 2.15
import ImagePaintedItem 1.0
import "../Button"

// Picture viewer: a clipping vessel with an ImagePaintedItem that the user drags, zooms and turns,
// and an operation bar below it.
Rectangle {
    id: root
    property bool canOpen: true
    property bool canMax: true
    // The window that a drag of the bar moves; without one the bar moves this component.
    property var window: null
    property alias painted: picture
    property alias vessel: vessel
    signal maxChanged()
    signal closed()

    color: "#f7f8fa"

    function load(path) {
        picture.loadImage(path)
        picture.update()
    }

    Item {
        id: vessel
        objectName: "imageVessel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bar.top
        clip: true

        ImagePaintedItem {
            id: picture
            objectName: "imagePainted"
            readonly property real fit: imageWidth > 0 && imageHeight > 0
                                        ? Math.min(vessel.width / imageWidth, vessel.height / imageHeight) : 0
            width: fit * imageWidth * scale
            height: fit * imageHeight * scale
            x: vessel.width / 2 - width * centerX
            y: vessel.height / 2 - height * centerY
        }

        PinchArea {
            anchors.fill: parent
            function onPicture(p) {
                return p.x >= 0 && p.y >= 0 && p.x <= picture.width && p.y <= picture.height
            }
            onPinchStarted: picture.toPinchStart()
            onPinchUpdated: {
                var p = mapToItem(picture, pinch.center.x, pinch.center.y)
                if (onPicture(p))
                    picture.toPinchUpdate(pinch.scale, pinch.center.x, pinch.center.y, p.x, p.y,
                                          vessel.width, vessel.height)
            }
            onPinchFinished: {
                var p = mapToItem(picture, pinch.center.x, pinch.center.y)
                picture.toPinchEnd(pinch.center.x, pinch.center.y, p.x, p.y, vessel.width, vessel.height)
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onPressed: picture.toPressed(mouse.x, mouse.y)
                onPositionChanged: {
                    if (pressedButtons & Qt.LeftButton)
                        picture.toMove(mouse.x, mouse.y, picture.width, picture.height,
                                       vessel.width, vessel.height)
                }
                onWheel: {
                    var p = mapToItem(picture, wheel.x, wheel.y)
                    if (p.x >= 0 && p.y >= 0 && p.x <= picture.width && p.y <= picture.height)
                        picture.toWheel(wheel.x, wheel.y, p.x, p.y, vessel.width, vessel.height,
                                        wheel.angleDelta.y > 0)
                }
            }
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40
        color: "#eef1f6"

        MouseArea {
            id: barDrag
            anchors.fill: parent
            property point pressAt
            onPressed: pressAt = Qt.point(mouse.x, mouse.y)
            onPositionChanged: {
                var dx = mouse.x - pressAt.x
                var dy = mouse.y - pressAt.y
                if (root.window) {
                    root.window.x += dx
                    root.window.y += dy
                } else if (root.parent) {
                    root.x = Math.max(0, Math.min(root.parent.width - root.width, root.x + dx))
                    root.y = Math.max(0, Math.min(root.parent.height - root.height, root.y + dy))
                }
            }
        }

        Row {
            anchors.centerIn: parent
            spacing: 6
            IconButton { icon: "folder"; tip: "选择文件"; visible: root.canOpen; onClicked: chooser.active = true }
            IconButton { objectName: "zoomInButton"; icon: "plus"; tip: "放大"
                         onClicked: picture.zoomIn(vessel.width, vessel.height) }
            IconButton { icon: "minus"; tip: "缩小"; onClicked: picture.zoomOut(vessel.width, vessel.height) }
            IconButton { icon: "reset"; tip: "还原"; onClicked: picture.zoomRestore() }
            IconButton { icon: "rotateLeft"; tip: "左旋"
                         onClicked: { picture.rotateType = (picture.rotateType + 3) % 4; picture.update() } }
            IconButton { icon: "rotateRight"; tip: "右旋"
                         onClicked: { picture.rotateType = (picture.rotateType + 1) % 4; picture.update() } }
            IconButton { icon: "max"; tip: "最大化"; visible: root.canMax; onClicked: root.maxChanged() }
            IconButton { icon: "close"; tip: "关闭"; onClicked: root.closed() }
        }
    }

    Loader {
        id: chooser
        active: false
        sourceComponent: Component {
            ImageFileDialog {
                onChosen: { root.load(path); chooser.active = false }
                onDismissed: chooser.active = false
            }
        }
    }
}
