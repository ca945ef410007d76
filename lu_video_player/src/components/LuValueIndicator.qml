import QtQuick
import Lumora.Player

// Brightness or volume while it changes: icon, a vertical bar and the value out of 100. The bar is a
// horizontal one turned a quarter counter-clockwise, so it fills from the reading direction's start:
// upwards in left-to-right layouts, downwards in right-to-left ones.
Item {
    id: root
    property string icon
    property real value: 0
    // The bar's fill.
    property color color: "#E50914"
    property string fontFamily

    anchors.centerIn: parent
    width: 56
    height: content.implicitHeight + 32
    enabled: false

    Rectangle {
        anchors.fill: parent
        radius: 28
        color: Qt.rgba(0, 0, 0, 0.55)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 12

        LuIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 24
            color: "white"
        }
        Item {
            objectName: "barBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 6
            height: 90
            Item {
                anchors.centerIn: parent
                width: 90
                height: 6
                rotation: -90
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: Qt.rgba(1, 1, 1, 0.18)
                }
                Rectangle {
                    objectName: "barFill"
                    anchors.left: parent.left
                    width: parent.width * LuFormat.fraction(root.value)
                    height: parent.height
                    radius: 3
                    color: root.color
                }
            }
        }
        LuText {
            objectName: "valueText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: LuFormat.percent(root.value)
            color: "white"
            font.family: root.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
