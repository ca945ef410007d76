import QtQuick
import Lumora.Player

// What shows over the picture for a moment: the double-speed badge, the brightness or volume level and the
// buffering spinner. None takes input.
Item {
    id: indicators
    required property Item player
    readonly property var session: player.session
    enabled: false

    // Double-speed badge, 70 % of the way up from the centre.
    Rectangle {
        visible: indicators.session.boosting
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2 * 0.3 - height / 2
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.6)
        width: boostRow.implicitWidth + 28
        height: boostRow.implicitHeight + 14
        Row {
            id: boostRow
            anchors.centerIn: parent
            spacing: 6
            LuIcon { name: "fast_forward"; size: 18; anchors.verticalCenter: parent.verticalCenter }
            LuText {
                text: "2×"
                font.family: indicators.player.fontFamily
                font.pixelSize: 14
                font.weight: Font.ExtraBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    LuValueIndicator {
        readonly property var brightness: indicators.session.hudBrightness
        readonly property var volume: indicators.session.hudVolume
        anchors.centerIn: parent
        visible: brightness !== undefined || volume !== undefined
        color: indicators.player.accent
        fontFamily: indicators.player.fontFamily
        value: brightness !== undefined ? brightness : (volume !== undefined ? volume : 0)
        icon: brightness !== undefined ? "brightness_6" : (volume === 0 ? "volume_off" : "volume_up")
    }

    LuSpinner {
        anchors.centerIn: parent
        visible: indicators.session.buffering
        color: indicators.player.accent
    }
}
