import QtQuick
import QtQuick.Controls
import Lumora
import "../library"

// The first tab: the featured title and the service's rails, with skeleton, error and refresh.
Item {
    id: root
    signal openItem(var item)
    // The banner's play: the title goes through the same play path as its page's play button.
    signal playItem(var item)
    signal seeAll(string title, string sort)
    signal openTv()
    signal openNotifications()
    property int unread: 0

    HomeSkeleton {
        anchors.fill: parent
        visible: HomeProvider.busy
    }

    ErrorView {
        anchors.fill: parent
        visible: HomeProvider.failed
        message: HomeProvider.errorText !== "" ? HomeProvider.errorText : "Something went wrong."
        onRetry: HomeProvider.refresh()
    }

    ListView {
        id: list
        objectName: "homeList"
        anchors.fill: parent
        visible: HomeProvider.ready
        model: HomeProvider.ready && HomeProvider.feed ? HomeProvider.feed.rails : []
        spacing: 22
        cacheBuffer: 600
        // No current item: the list must not scroll the header away to show one.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        onModelChanged: Qt.callLater(positionViewAtBeginning)
        // How far from the top the person had scrolled; a header that grows (the library's rails arriving) would
        // otherwise push the banner up out of sight.
        property real scrolledBy: 0
        onContentYChanged: scrolledBy = contentY - originY
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        // Pulling past the top and letting go refreshes.
        property bool refreshing: false
        onDragEnded: if (contentY < originY - 80 && !refreshing) { refreshing = true; HomeProvider.refresh() }
        Connections {
            target: HomeProvider
            function onChanged() { list.refreshing = false }
        }

        header: Column {
            width: list.width
            bottomPadding: 22
            onHeightChanged: if (list.scrolledBy < 1) Qt.callLater(list.positionViewAtBeginning)
            Item {
                // Not the banner's `visible`: it turns false while a page covers the home, and the header would
                // shrink under the list's position.
                readonly property bool hasFeatured: HomeProvider.feed !== undefined
                                                    && HomeProvider.feed.featured !== undefined
                width: parent.width
                height: hasFeatured ? banner.height : topBar.implicitHeight
                FeaturedBanner {
                    id: banner
                    objectName: "featuredBanner"
                    width: parent.width
                    // A short window keeps the banner's buttons above the tab bar.
                    height: Math.min(520, Math.max(340, root.height - 16))
                    visible: parent.hasFeatured
                    item: parent.hasFeatured ? HomeProvider.feed.featured : null
                    onPlay: root.playItem(banner.item)
                    onMoreInfo: (item) => root.openItem(item)
                }
                TopBar {
                    id: topBar
                    anchors { top: parent.top; left: parent.left; right: parent.right }
                    unread: root.unread
                    onOpenTv: root.openTv()
                    onOpenNotifications: root.openNotifications()
                }
            }
            LibraryRails {
                width: list.width
            }
        }

        delegate: ContentRailView {
            isWatched: (title) => LibraryProvider.revision >= 0 && LibraryProvider.isWatched(title)
            required property var modelData
            width: list.width
            title: HomeProvider.railTitle(modelData)
            items: modelData.items
            canSeeAll: true
            onSeeAll: root.seeAll(title, HomeProvider.railSort(modelData.key))
            onOpened: (item) => root.openItem(item)
        }

        footer: Item { height: 24 }
    }

    Spinner {
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: 12 }
        width: 32
        height: 32
        visible: list.refreshing
    }

    Shortcut {
        sequences: ShellKeys.sequences("refresh")
        enabled: root.visible
        onActivated: HomeProvider.refresh()
    }
}
