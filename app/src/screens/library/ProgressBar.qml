import QtQuick
import Lumora

// How far a title was watched: red on a faint white track.
Rectangle {
    id: root
    // The progress record's fraction, drawn clamped to 0..1.
    property real fraction: 0
    readonly property real shown: Math.max(0, Math.min(1, fraction))
    height: 4
    color: Qt.rgba(1, 1, 1, 0.24)
    Rectangle {
        objectName: "progressFill"
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        width: parent.width * root.shown
        color: AppTheme.primary
    }
}
