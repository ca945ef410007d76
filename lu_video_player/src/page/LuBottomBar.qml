import QtQuick
import Lumora.Player

// The progress bar, the two times, and the volume, subtitle, mute and full-screen controls.
Column {
    id: bar
    required property Item player
    readonly property var session: player.session
    spacing: 0

    LuProgressBar {
        objectName: "progressBar"
        // A live stream has no timeline: no bar to drag and no times that jump as the stream slides on.
        visible: !bar.session.live
        width: parent.width
        position: bar.session.position
        duration: bar.session.duration
        buffer: bar.session.buffer
        activeColor: bar.player.accent
        glowColor: bar.player.theme.accentSoft
        fontFamily: bar.player.fontFamily
        accessibleName: bar.player.label("position")
        onSeek: (target) => bar.session.seekTo(target)
        onDragStarted: bar.session.beginScrub()
        onDragEnded: bar.session.endScrub()
    }
    Item {
        width: parent.width
        height: 44
        Row {
            objectName: "timeLabels"
            visible: !bar.session.live
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            LuTabularText {
                objectName: "positionLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: LuFormat.duration(bar.session.position)
                pixelSize: 13
                weight: Font.DemiBold
                fontFamily: bar.player.fontFamily
            }
            // The separator stands apart so right-to-left rows keep it between the two times.
            LuText {
                anchors.verticalCenter: parent.verticalCenter
                text: "  /  "
                color: bar.player.muted
                font.family: bar.player.fontFamily
                font.pixelSize: 13
            }
            LuTabularText {
                anchors.verticalCenter: parent.verticalCenter
                text: LuFormat.duration(bar.session.duration)
                color: bar.player.muted
                pixelSize: 13
                fontFamily: bar.player.fontFamily
            }
        }
        Rectangle {
            objectName: "liveBadge"
            visible: bar.session.live
            // Says what is live, for screen readers.
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.player.label("live") + ": " + bar.player.title
            Accessible.ignored: !visible
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: liveRow.implicitWidth + 16
            height: 24
            radius: 4
            color: bar.player.accent
            Row {
                id: liveRow
                anchors.centerIn: parent
                spacing: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: "white"
                }
                LuText {
                    objectName: "liveLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.player.label("live")
                    color: "white"
                    font.family: bar.player.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            LuVolumeSlider {
                anchors.verticalCenter: parent.verticalCenter
                value: bar.session.volume
                accent: bar.player.accent
                Accessible.name: bar.player.label("volume")
                onMoved: bar.session.setVolumeFromSlider(value)
            }
            Item { width: 4; height: 1 }
            LuIconButton {
                objectName: "subtitleButton"
                visible: bar.session.subtitles.length > 0
                iconName: bar.session.subtitleIndex === -1 ? "closed_caption_disabled" : "closed_caption"
                size: 24
                text: bar.player.label("subtitles")
                onClicked: bar.session.quickToggleSubtitle()
            }
            LuIconButton {
                objectName: "muteButton"
                iconName: bar.session.volume !== 0 ? "volume_up" : "volume_off"
                text: bar.player.label(bar.session.volume !== 0 ? "mute" : "unmute")
                onClicked: bar.session.toggleMute()
            }
            LuIconButton {
                objectName: "miniButton"
                visible: bar.player.miniAvailable
                iconName: "picture_in_picture_alt"
                size: 22
                text: bar.player.label("miniPlayer")
                onClicked: bar.session.toggleMini()
            }
            LuIconButton {
                objectName: "fullscreenButton"
                iconName: bar.session.fullscreen ? "fullscreen_exit" : "fullscreen"
                size: 24
                text: bar.player.label(bar.session.fullscreen ? "exitFullscreen" : "fullscreen")
                onClicked: bar.session.toggleFullscreen()
            }
        }
    }
}
