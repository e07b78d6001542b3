import QtQuick 2.15
import MenuArgPart 1.0

// An activity's picture; a click opens it in the records page's image viewer.
Image {
    property string path: ""
    visible: path !== ""
    source: path !== "" ? "file:///" + path : ""
    width: Math.min(sourceSize.width, 360)
    height: visible ? width * (sourceSize.width > 0 ? sourceSize.height / sourceSize.width : 0) : 0
    fillMode: Image.PreserveAspectFit
    MouseArea { anchors.fill: parent; onClicked: MenuArgPart.logImagePath = parent.path }
}
