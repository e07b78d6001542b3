import QtQuick 2.15
import QtQuick.Controls 2.15
import ColorTheme 1.0

// The card an activity view is drawn on: a heading and a column of content, as wide as the place
// it is given (the launcher is 355 pixels wide) and scrolling when the content is taller.
Rectangle {
    id: card
    property string heading: ""
    default property alias content: body.data
    // The content's width: what a row of the view may take.
    readonly property real bodyWidth: body.width

    implicitWidth: 355
    implicitHeight: 572
    color: ColorTheme.pageBackground

    Flickable {
        id: scroller
        objectName: "activityScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Column {
            id: column
            x: 12
            y: 12
            width: scroller.width - 24
            spacing: 12

            Text {
                id: title
                objectName: "activityHeading"
                width: parent.width
                text: card.heading
                wrapMode: Text.Wrap
                color: ColorTheme.primary
                font.pixelSize: 18
                font.bold: true
            }
            Column {
                id: body
                width: parent.width
                spacing: 10
            }
        }
    }
}
