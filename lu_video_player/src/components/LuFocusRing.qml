import QtQuick

// The ring a button shows while it has the keyboard focus.
Rectangle {
    property real inset: -3
    anchors.fill: parent
    anchors.margins: inset
    radius: parent.radius !== undefined ? parent.radius - inset : width / 2
    color: "transparent"
    border.width: 2
    border.color: "white"
}
