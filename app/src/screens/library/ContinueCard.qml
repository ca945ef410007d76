import QtQuick
import Lumora

// A title in progress on the home rail: its picture with a play mark and the progress bar, then its title.
Item {
    id: card
    required property var modelData
    readonly property var item: modelData
    readonly property real fraction: item.progress !== undefined ? item.progress.percent : 0

    objectName: "continueCard"
    width: 230
    height: 130 + 6 + titleText.implicitHeight
    activeFocusOnTab: true
    KeyboardNav.card: true
    Accessible.role: Accessible.Button
    Accessible.name: card.item.title
    Accessible.onPressAction: if (card.enabled && card.visible) card.open()
    Keys.onReturnPressed: card.open()
    Keys.onEnterPressed: card.open()
    Keys.onSpacePressed: card.open()
    function open() { Navigator.open(Routes.detail, { item: card.item }) }

    Item {
        id: picture
        width: 230
        height: 130
        scale: hover.hovered ? 1.03 : 1
        Behavior on scale { NumberAnimation { duration: 140 } }
        PosterImage {
            anchors.fill: parent
            url: card.item.backdropUrl || card.item.posterUrl || ""
            radius: 12
        }
        Rectangle {
            visible: card.activeFocus
            anchors { fill: parent; margins: -3 }
            radius: 14
            color: "transparent"
            border.width: 2
            border.color: AppTheme.palette.text
        }
        AppIcon {
            anchors.centerIn: parent
            name: "play_circle"
            size: 40
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        ProgressBar {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            fraction: card.fraction
            // Physical left to right, like the picture it sits on.
            LayoutMirroring.enabled: false
        }
    }
    AppText {
        id: titleText
        anchors { top: picture.bottom; topMargin: 6; left: parent.left; right: parent.right }
        text: card.item.title
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: card.open() }
}
