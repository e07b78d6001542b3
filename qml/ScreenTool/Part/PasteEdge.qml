import QtQuick 2.15

// A handle on the edge of a paste picture; the pointer goes to the view model in screen
// coordinates with the resize count (0 at press, 1, 2, ... while moving, -1 at release).
MouseArea {
    id: root
    property var vm: null
    property int kind: 0 // 1 left, 2 right, 3 top, 4 bottom, 5 top-left, 6 bottom-right
    property int count: 0

    function send(px, py, step) {
        var global = root.mapToGlobal(px, py)
        if (kind === 1 || kind === 2)
            vm.resizeHorizontal(kind === 1, global.x, step)
        else if (kind === 3 || kind === 4)
            vm.resizeVertical(kind === 3, global.y, step)
        else
            vm.resizeDiag(kind === 5, kind === 5, global.x, global.y, step)
    }
    onPressed: { count = 0; send(mouse.x, mouse.y, 0) }
    onPositionChanged: { count += 1; send(mouse.x, mouse.y, count) }
    onReleased: send(mouse.x, mouse.y, -1)
}
