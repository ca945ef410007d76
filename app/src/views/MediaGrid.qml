import QtQuick
import QtQuick.Controls
import Lumora

// Poster cards for a list already in hand, built as they scroll into view.
Item {
    id: root
    property var items: []
    property int columns: 3
    signal opened(var item)

    readonly property real cardWidth: Math.floor((width - 32 - (columns - 1) * 12) / columns)

    AppText {
        anchors.centerIn: parent
        visible: !root.items || root.items.length === 0
        text: qsTr("common.nothing_here")
        color: AppTheme.palette.textMuted
    }

    GridView {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.topMargin: 16
        visible: root.items && root.items.length > 0
        model: root.items
        cellWidth: root.cardWidth + 12
        cellHeight: Math.round(root.cardWidth / 0.52) + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: PosterCard {
            required property var modelData
            item: modelData
            width: root.cardWidth
            onOpened: (i) => root.opened(i)
        }
    }
}
