import QtQuick
import QtQuick.Controls
import Lumora

// A listing loaded page after page; the next page is asked for 500 pixels before the end.
Item {
    id: root
    // A PaginatedMediaGridState whose listing is set by the page that shows the grid.
    required property PaginatedMediaGridState pager
    // As many columns as fit cards of a sensible size, three at least: a wide window shows more titles, not
    // giant posters.
    property int columns: Math.max(3, Math.floor((width - 32 + 12) / (150 + 12)))
    // Tells whether a title was watched on this device (the page passes the library's answer); none: no eyes.
    property var isWatched: null
    signal opened(var item)

    readonly property real cardWidth: Math.floor((width - 32 - (columns - 1) * 12) / columns)

    Component.onCompleted: pager.loadMore()

    GridView {
        id: grid
        anchors.fill: parent
        // Each cell carries its gap after the card, on the side the grid flows to; so the 16-pixel edges
        // sit at the start and, less the last gap, at the end in either direction.
        anchors.leftMargin: LayoutMirroring.enabled ? 4 : 16
        anchors.rightMargin: LayoutMirroring.enabled ? 16 : 4
        anchors.topMargin: 16
        visible: root.pager.count > 0
        model: root.pager
        cellWidth: root.cardWidth + 12
        cellHeight: Math.round(root.cardWidth / 0.52) + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        onContentYChanged: root.pager.scrolled(contentY - originY, Math.max(0, contentHeight - height))
        onContentHeightChanged: root.pager.scrolled(contentY - originY, Math.max(0, contentHeight - height))

        // The model's "item" role fills the card's required item.
        delegate: PosterCard {
            watched: !!root.isWatched && root.isWatched(item)
            width: root.cardWidth
            onOpened: (i) => root.opened(i)
        }

        footer: Item {
            width: grid.width - 16
            height: root.pager.hasMore ? 72 : 16
            Spinner {
                objectName: "footerSpinner"
                anchors.centerIn: parent
                visible: root.pager.hasMore && !root.pager.error
                width: 28
                height: 28
            }
            TextButton {
                anchors.centerIn: parent
                visible: root.pager.hasMore && root.pager.error
                text: qsTr("common.retry")
                onClicked: root.pager.retry()
            }
        }
    }

    // Nothing loaded yet: one centred state.
    Spinner {
        anchors.centerIn: parent
        width: 40
        height: 40
        visible: root.pager.count === 0 && root.pager.loading
    }
    ErrorView {
        objectName: "gridError"
        anchors.fill: parent
        visible: root.pager.count === 0 && !root.pager.loading && root.pager.error
        message: root.pager.errorText
        onRetry: root.pager.retry()
    }
    AppText {
        anchors.centerIn: parent
        visible: root.pager.count === 0 && !root.pager.loading && !root.pager.error
        text: qsTr("common.nothing_here")
        color: AppTheme.palette.textMuted
    }
}
