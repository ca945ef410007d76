import QtQuick
import Lumora

// A round, dark translucent button with one icon.
Rectangle {
    id: root
    property string icon
    signal clicked()

    width: 40
    height: 40
    radius: 20
    color: hover.hovered ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0, 0, 0, 0.4)
    AppIcon {
        anchors.centerIn: parent
        name: root.icon
        size: 22
        color: "white"
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
