import QtQuick
import QtQuick.Controls
import Lumora

// A whole list of titles as a poster grid; as many columns as fit cards of a sensible size (three at least).
Item {
    id: root
    property var items: []
    // Tells whether a title was watched on this device (the page passes the library's answer); none: no eyes.
    property var isWatched: null
    signal opened(var item)

    readonly property int columns: Math.max(3, Math.floor((width - 32 + 12) / (150 + 12)))
    readonly property real cardWidth: Math.floor((width - 32 - (columns - 1) * 12) / columns)

    GridView {
        id: grid
        objectName: "mediaGrid"
        anchors.fill: parent
        // Each cell carries its gap after the card, on the side the grid flows to; so the 16-pixel edges
        // sit at the start and, less the last gap, at the end in either direction.
        anchors.leftMargin: LayoutMirroring.enabled ? 4 : 16
        anchors.rightMargin: LayoutMirroring.enabled ? 16 : 4
        anchors.topMargin: 16
        visible: count > 0
        model: root.items
        cellWidth: root.cardWidth + 12
        cellHeight: Math.round(root.cardWidth / 0.52) + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: PosterCard {
            required property var modelData
            item: modelData
            watched: !!root.isWatched && root.isWatched(modelData)
            width: root.cardWidth
            onOpened: (i) => root.opened(i)
        }
    }
    AppText {
        objectName: "nothingHere"
        anchors.centerIn: parent
        visible: !root.items || root.items.length === 0
        text: qsTr("common.nothing_here")
        color: AppTheme.palette.textMuted
    }
}
