import QtQuick
import Lumora

Rectangle {
    implicitWidth: 24
    implicitHeight: 24
    radius: width / 2
    color: Qt.rgba(0, 0, 0, 0.55)
    AppIcon {
        anchors.centerIn: parent
        name: "visibility"
        size: 14
        color: "white"
    }
}
