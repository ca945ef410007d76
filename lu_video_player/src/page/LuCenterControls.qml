import QtQuick
import Qt5Compat.GraphicalEffects
import Lumora.Player

// Back ten seconds, play or pause, forward ten seconds.
Row {
    id: controls
    required property Item player
    readonly property var session: player.session
    spacing: 36

    LuIconButton {
        objectName: "seekBackButton"
        visible: !controls.session.live
        anchors.verticalCenter: parent.verticalCenter
        iconName: "replay_10"
        size: 30
        text: controls.player.label("seekBack")
        onClicked: controls.session.flashSeek(false)
    }
    Item {
        width: 74
        height: 74
        anchors.verticalCenter: parent.verticalCenter
        RectangularGlow {
            anchors.fill: parent
            glowRadius: 13
            spread: 0.2
            cornerRadius: 37 + glowRadius
            color: controls.player.theme.accentSoft
        }
        LuIconButton {
            id: playButton
            objectName: "playButton"
            anchors.fill: parent
            fill: controls.player.accent
            iconName: controls.session.playing ? "pause" : "play_arrow"
            size: 42
            text: controls.player.label(controls.session.playing ? "pause" : "play")
            onClicked: controls.session.togglePlay()
            onIconNameChanged: playPop.restart()
            NumberAnimation {
                id: playPop
                target: playButton.contentItem
                property: "scale"
                from: 0.6
                to: 1
                duration: 180
            }
        }
    }
    LuIconButton {
        objectName: "seekForwardButton"
        visible: !controls.session.live
        anchors.verticalCenter: parent.verticalCenter
        iconName: "forward_10"
        size: 30
        text: controls.player.label("seekForward")
        onClicked: controls.session.flashSeek(true)
    }
}
