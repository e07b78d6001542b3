pragma Singleton
import QtQuick 2.15

// The colours every page draws with.
QtObject {
    readonly property color primary: "#2080f0"
    readonly property color primaryPressed: "#1768c4"
    readonly property color text: "#33415c"
    readonly property color textMuted: "#8a94a6"
    readonly property color pageBackground: "#f4f6fa"
    readonly property color navigation: "#24324a"
    readonly property color danger: "#e81123"
}
