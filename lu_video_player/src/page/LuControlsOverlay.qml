import QtQuick
import Lumora.Player

// The controls over the picture: unlocked, the shade with the top bar, the centre controls and the bottom bar;
// locked, only the unlock button, at the left edge whatever the reading direction.
Item {
    id: overlay
    required property Item player
    readonly property var session: player.session

    Item {
        anchors.fill: parent
        visible: overlay.session.locked
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        LuIconButton {
            objectName: "unlockButton"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            iconName: "lock"
            text: overlay.player.label("unlock")
            onClicked: overlay.session.unlock()
        }
        LuText {
            anchors.left: parent.left
            anchors.leftMargin: 18 + 44 + 10
            anchors.verticalCenter: parent.verticalCenter
            text: overlay.player.label("locked")
            color: overlay.player.muted
            font.family: overlay.player.fontFamily
            font.pixelSize: 13
        }
    }

    Item {
        anchors.fill: parent
        visible: !overlay.session.locked

        // Shade for legibility at the top and the bottom.
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.7) }
                GradientStop { position: 0.28; color: "transparent" }
                GradientStop { position: 0.58; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.82) }
            }
        }

        // Slides 24 px up as it fades.
        LuTopBar {
            player: overlay.player
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 6 + (1 - overlay.player.ui) * -24
            anchors.leftMargin: 6
            anchors.rightMargin: 6
        }

        LuCenterControls {
            player: overlay.player
            anchors.centerIn: parent
        }

        // Slides 24 px down as it fades.
        LuBottomBar {
            player: overlay.player
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            anchors.bottomMargin: 6 - (1 - overlay.player.ui) * 24
        }
    }
}
