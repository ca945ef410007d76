import QtQuick
import Lumora

// The categories tab: a coloured band per category.
Item {
    id: root
    objectName: "categoriesScreen"

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 64
        canGoBack: false
        title: qsTr("nav.categories")
    }
    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        PageStatusView {
            anchors.fill: parent
            status: BrowseProvider.status
            empty: BrowseProvider.categories.length === 0
        }
        ListView {
            id: list
            objectName: "categoryList"
            anchors { fill: parent; topMargin: 8 }
            visible: BrowseProvider.status.loaded
            spacing: 12
            clip: true
            model: BrowseProvider.categories
            delegate: CategoryTile {
                required property var modelData
                required property int index
                x: Math.max(16, (list.width - width) / 2)
                width: Math.min(list.width - 32, 900)
                category: modelData
                position: index
                onOpened: (c) => Navigator.open(Routes.browseResults, { title: c.name, kind: "category", slug: c.slug })
            }
            footer: Item { width: 1; height: 16 }
        }
    }
}
