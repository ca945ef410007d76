import QtQuick
import Lumora

Rectangle {
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 6
    color: "#34C759"
    AppText {
        id: label
        anchors.centerIn: parent
        text: qsTr("common.free")
        color: "white"
        font.pixelSize: 10
        font.weight: Font.Bold
    }
}
