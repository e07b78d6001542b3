pragma Singleton
import QtQuick 2.15
import ColorTheme 1.0

// The colours of the icon buttons: their icon, and the hover of a caption's close button.
QtObject {
    readonly property color icon: ColorTheme.text
    readonly property color closeHover: ColorTheme.danger
}
