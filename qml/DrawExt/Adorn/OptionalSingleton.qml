import QtQuick 2.15

// A service that this build may not carry yet: `instance` is the singleton registered as module
// and type `name`, or null when there is none.
QtObject {
    id: root
    property string name: ""
    readonly property var instance: {
        if (name === "")
            return null
        try {
            var holder = Qt.createQmlObject("import QtQuick 2.15; import " + name + " 1.0; QtObject { readonly property var service: "
                                            + name + " }", root, "OptionalSingleton")
            return holder.service
        } catch (e) {
            return null
        }
    }
}
