import QtQuick
import QtQuick.Layouts
import Lumora

// The account page's favourites: a heart, the heading and a row of posters. The watchlist's section is the same
// with its own icon, heading and titles.
ColumnLayout {
    id: root
    property var list: LibraryProvider.favorites
    property string iconName: "favorite"
    property string heading: qsTr("library.favorites")

    objectName: "favoritesSection"
    visible: list.length > 0
    spacing: 12

    RowLayout {
        spacing: 8
        AppIcon {
            name: root.iconName
            size: 20
            color: AppTheme.primary
        }
        AppText {
            text: root.heading
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }
    HorizontalRail {
        Layout.fillWidth: true
        Layout.preferredHeight: 210
        Layout.bottomMargin: 20
        leftMargin: 0
        rightMargin: 0
        clip: false
        model: root.list
        delegate: PosterCard {
            required property var modelData
            objectName: "libraryCard"
            item: modelData
            watched: LibraryProvider.revision >= 0 && LibraryProvider.isWatched(modelData)
            width: 115
            height: 210
            onOpened: (item) => Navigator.open(Routes.detail, { item: item })
        }
    }
}
