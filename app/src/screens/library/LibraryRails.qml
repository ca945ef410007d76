import QtQuick
import Lumora

// The signed-in user's rails on the home page: continue watching, then the favourites. Nothing before the library
// is loaded.
Column {
    id: root
    readonly property var continueWatching: LibraryProvider.loaded ? LibraryProvider.continueWatching : []
    readonly property var favorites: LibraryProvider.loaded ? LibraryProvider.favorites : []

    objectName: "libraryRails"
    spacing: 0

    // The person is signed in but the service could not confirm it yet: their rails would be here.
    Item {
        objectName: "sessionUnreachable"
        visible: AuthProvider.checkPending && !LibraryProvider.loaded
        width: root.width
        height: visible ? 56 : 0
        Row {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 10
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "wifi_off"
                size: 20
                color: AppTheme.palette.textMuted
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - 180)
                elide: Text.ElideRight
                text: qsTr("common.cannot_reach_server")
                color: AppTheme.palette.textMuted
            }
            TextButton {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("common.retry")
                onClicked: AuthProvider.retry()
            }
        }
    }

    Column {
        objectName: "continueRail"
        visible: root.continueWatching.length > 0
        width: root.width
        spacing: 12
        SectionHeader {
            x: 16
            width: parent.width - 32
            title: qsTr("home.continue_watching")
        }
        HorizontalRail {
            width: parent.width
            height: 170
            model: root.continueWatching
            delegate: ContinueCard { }
        }
        Item { width: 1; height: 8 }
    }

    Column {
        objectName: "favoritesRail"
        visible: root.favorites.length > 0
        width: root.width
        spacing: 12
        SectionHeader {
            x: 16
            width: parent.width - 32
            title: qsTr("home.my_list")
        }
        HorizontalRail {
            width: parent.width
            height: 240
            model: root.favorites
            delegate: PosterCard {
                required property var modelData
                item: modelData
                watched: LibraryProvider.revision >= 0 && LibraryProvider.isWatched(modelData)
                width: 130
                onOpened: (item) => Navigator.open(Routes.detail, { item: item })
            }
        }
        Item { width: 1; height: 8 }
    }
}
