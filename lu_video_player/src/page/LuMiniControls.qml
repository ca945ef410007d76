import QtQuick
import QtQuick.Window
import Lumora.Player

// The small player's face: the video alone, with play or pause and the way back over it while the pointer is on
// it (or while paused). A double click goes back too; a drag moves the frameless window.
Item {
    id: mini
    required property Item player
    readonly property var session: player.session
    readonly property bool shown: hover.hovered || !session.playing

    HoverHandler {
        id: hover
    }
    TapHandler {
        onDoubleTapped: mini.session.toggleMini()
    }
    DragHandler {
        target: null
        onActiveChanged: if (active && mini.Window.window) mini.Window.window.startSystemMove()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.55) }
            GradientStop { position: 0.35; color: "transparent" }
            GradientStop { position: 0.65; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.55) }
        }
        opacity: mini.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }
    // Faded out, not hidden: screen readers keep finding both buttons by name.
    LuIconButton {
        objectName: "miniPlayButton"
        anchors.centerIn: parent
        opacity: mini.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        fill: mini.player.accent
        iconName: mini.session.playing ? "pause" : "play_arrow"
        size: 30
        text: mini.player.label(mini.session.playing ? "pause" : "play")
        onClicked: mini.session.togglePlay()
    }
    LuIconButton {
        objectName: "leaveMiniButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        opacity: mini.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        iconName: "open_in_full"
        size: 18
        text: mini.player.label("leaveMiniPlayer")
        onClicked: mini.session.toggleMini()
    }
}
