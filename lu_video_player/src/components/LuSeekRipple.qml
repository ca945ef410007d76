import QtQuick
import Qt5Compat.GraphicalEffects
import Lumora.Player

// Fading flash over one half of the page after a seek: the right half forward, the left half back, in
// every language. Purely visual: it never takes pointer input.
Item {
    id: root
    // The fade's value, from 1 down to 0.
    property real value: 0
    property bool forward: true
    property int seconds: 10
    property string fontFamily
    readonly property real strength: Math.max(0, Math.min(1, value))

    anchors.fill: parent
    enabled: false
    opacity: strength
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Item {
        id: half
        objectName: "rippleHalf"
        x: root.forward ? root.width / 2 : 0
        width: root.width / 2
        height: root.height

        RadialGradient {
            anchors.fill: parent
            // Towards the outer edge: 60 % of the way from the half's centre.
            horizontalOffset: (root.forward ? 1 : -1) * 0.6 * half.width / 2
            horizontalRadius: 0.9 * Math.min(half.width, half.height)
            verticalRadius: horizontalRadius
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.16 * root.strength) }
                GradientStop { position: 1; color: "transparent" }
            }
        }

        Column {
            anchors.centerIn: parent
            spacing: 6
            LuIcon {
                objectName: "rippleIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.forward ? "fast_forward" : "fast_rewind"
                size: 40
                color: "white"
            }
            LuText {
                objectName: "rippleText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.seconds + " s"
                color: "white"
                font.family: root.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
    }
}
