import QtQuick
import Lumora

// A genre in its own colour, fading across the card; its name at the bottom.
Item {
    id: tile
    required property var genre
    signal opened(var genre)

    objectName: "genreTile"
    Accessible.role: Accessible.Button
    Accessible.name: genre.name
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.opened(tile.genre)
    activeFocusOnTab: true
    KeyboardNav.card: true
    Keys.onReturnPressed: tile.opened(tile.genre)
    Keys.onEnterPressed: tile.opened(tile.genre)
    scale: hover.hovered ? 1.02 : 1
    Behavior on scale { NumberAnimation { duration: 140 } }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 16
        clip: true
        border.width: tile.activeFocus ? 2 : 0
        border.color: AppTheme.palette.text
        // Top-left to bottom-right in every reading direction.
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(tile.genre.accentColor.r, tile.genre.accentColor.g, tile.genre.accentColor.b, 0.9) }
            GradientStop { position: 1; color: Qt.rgba(tile.genre.accentColor.r, tile.genre.accentColor.g, tile.genre.accentColor.b, 0.4) }
        }
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        AppIcon {
            anchors { right: parent.right; bottom: parent.bottom; rightMargin: -14; bottomMargin: -18 }
            name: "movie"
            size: 96
            color: Qt.rgba(1, 1, 1, 0.18)
        }
    }
    AppText {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        text: tile.genre.name
        color: "white"
        elide: Text.ElideRight
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: tile.opened(tile.genre) }
}
