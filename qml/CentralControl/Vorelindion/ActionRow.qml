import QtQuick 2.15

// A row of an activity view's buttons that wraps onto a second line when the view is narrow.
Flow {
    width: parent ? parent.width : 331
    spacing: 8
}
