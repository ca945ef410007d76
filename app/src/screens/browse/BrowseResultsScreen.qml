import QtQuick
import QtQuick.Layouts
import Lumora

// A genre's or a category's titles: movies and series on two tabs.
Item {
    id: page
    objectName: "browseResultsScreen"
    required property string title
    required property string kind     // "genre" or "category"
    required property string slug
    readonly property alias state: results

    BrowseResultsState {
        id: results
        Component.onCompleted: show(page.kind, page.slug)
    }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: page.title
    }
    KindTabs {
        id: tabs
        anchors { top: bar.bottom; left: parent.left; leftMargin: 8 }
    }
    Rectangle {
        id: rule
        anchors { top: tabs.bottom; left: parent.left; right: parent.right }
        height: 1
        color: AppTheme.palette.divider
    }
    Item {
        anchors { top: rule.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        // The grids say "nothing here" themselves, and only once the listing is loaded.
        PageStatusView {
            anchors.fill: parent
            z: 1
            status: results
        }
        MediaGrid {
            isWatched: (title) => LibraryProvider.revision >= 0 && LibraryProvider.isWatched(title)
            objectName: "moviesGrid"
            anchors.fill: parent
            visible: results.loaded && tabs.current === 0
            items: results.movies
            onOpened: (item) => Navigator.open(Routes.detail, { item: item })
        }
        MediaGrid {
            isWatched: (title) => LibraryProvider.revision >= 0 && LibraryProvider.isWatched(title)
            objectName: "seriesGrid"
            anchors.fill: parent
            visible: results.loaded && tabs.current === 1
            items: results.series
            onOpened: (item) => Navigator.open(Routes.detail, { item: item })
        }
    }
}
