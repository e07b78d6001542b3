import QtQuick 2.15
import QtQuick.Dialogs 1.3
import UserFolders 1.0

// A file dialog that opens among the user's files: in startFolder (the desktop, or the home
// folder when there is none) the first time, where the user left it after that. The widget
// dialog ignores a folder set before its first showing and opens in the working folder (the
// file system's root for a program started from the desktop), so the folder is set once it is up.
FileDialog {
    id: dialog
    property url startFolder: UserFolders.desktop()
    property bool placed: false
    onVisibleChanged: {
        if (visible && !placed) {
            placed = true
            folder = startFolder
        }
    }
}
