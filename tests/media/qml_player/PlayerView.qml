import QtQuick 2.15
import QtMultimedia 5.15
import YUV420_Render 1.0

Rectangle {
    color: "black"
    YUV420_Render { id: yuvRender; objectName: "render" }
    VideoOutput {
        anchors.fill: parent
        source: yuvRender
    }
}
