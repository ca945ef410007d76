import QtQuick
import Lumora

// A payment's status at a glance: green paid, yellow pending, red for anything else.
Rectangle {
    id: dot
    required property string status
    readonly property color tone: status === "paid" ? "#34C759" : status === "pending" ? "#F5C518" : "#E50914"
    readonly property string iconName: status === "paid" ? "check" : status === "pending" ? "schedule" : "close"

    implicitWidth: 40
    implicitHeight: 40
    radius: 20
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.15)
    AppIcon {
        anchors.centerIn: parent
        name: dot.iconName
        size: 20
        color: dot.tone
    }
}
