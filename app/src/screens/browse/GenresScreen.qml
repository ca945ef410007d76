import QtQuick
import Lumora

// The genres tab: a tile per genre in two columns (more on a wide window).
Item {
    id: root
    objectName: "genresScreen"

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 64
        canGoBack: false
        title: qsTr("nav.genres")
    }
    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        PageStatusView {
            anchors.fill: parent
            status: BrowseProvider.status
            empty: BrowseProvider.genres.length === 0
        }
        GridView {
            id: grid
            objectName: "genreGrid"
            anchors { fill: parent; leftMargin: 16; topMargin: 8 }
            visible: BrowseProvider.status.loaded
            readonly property int columns: Math.max(2, Math.floor((width + 14) / (320 + 14)))
            cellWidth: Math.floor((width - 16 + 14) / columns)
            cellHeight: Math.round((cellWidth - 14) / 1.7) + 14
            clip: true
            model: BrowseProvider.genres
            delegate: Item {
                required property var modelData
                width: grid.cellWidth
                height: grid.cellHeight
                GenreTile {
                    anchors { fill: parent; rightMargin: 14; bottomMargin: 14 }
                    genre: modelData
                    onOpened: (g) => Navigator.open(Routes.browseResults, { title: g.name, kind: "genre", slug: g.slug })
                }
            }
        }
    }
}
