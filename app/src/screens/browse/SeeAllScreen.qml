import QtQuick
import Lumora

// A home rail's whole listing in its order: movies and series on two tabs, page after page.
Item {
    id: page
    objectName: "seeAllScreen"
    required property string title
    property string sort   // "rating", "updated" or empty for the service's order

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
    CatalogGridState { id: movies }
    CatalogGridState { id: series }
    Item {
        anchors { top: rule.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        PaginatedMediaGrid {
            isWatched: (title) => LibraryProvider.revision >= 0 && LibraryProvider.isWatched(title)
            objectName: "moviesGrid"
            anchors.fill: parent
            visible: tabs.current === 0
            pager: movies
            Component.onCompleted: movies.showCatalog("movies", page.sort)
            onOpened: (item) => Navigator.open(Routes.detail, { item: item })
        }
        // The series' first page is asked for when their tab is first shown.
        Loader {
            anchors.fill: parent
            active: tabs.current === 1 || item !== null
            visible: tabs.current === 1
            sourceComponent: PaginatedMediaGrid {
                isWatched: (title) => LibraryProvider.revision >= 0 && LibraryProvider.isWatched(title)
                objectName: "seriesGrid"
                pager: series
                Component.onCompleted: series.showCatalog("series", page.sort)
                onOpened: (item) => Navigator.open(Routes.detail, { item: item })
            }
        }
    }
}
