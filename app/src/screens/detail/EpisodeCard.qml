import QtQuick
import QtQuick.Layouts
import Lumora

// One episode: its still with a play mark, the watched eye, its number, title and length. Enter or Space plays it.
FocusScope {
    id: card
    required property var modelData
    property string seriesTitle
    property var seriesPosterUrl
    readonly property var episode: modelData
    readonly property bool playable: episode.videoUrl !== undefined && episode.videoUrl !== ""
    readonly property bool watched: LibraryProvider.revision >= 0 && LibraryProvider.isEpisodeWatched(episode.id)
    signal tapped(var episode)

    objectName: "episode_" + episode.id
    width: 170
    height: column.implicitHeight
    activeFocusOnTab: true
    KeyboardNav.card: true
    Accessible.role: Accessible.Button
    Accessible.name: titleLine.text
    Accessible.onPressAction: if (card.enabled && card.visible) activate()

    // An episode without an address still goes to the page: the service gives none for paid episodes to someone
    // without a plan, and the page's gate offers the plans.
    function activate() {
        card.tapped(card.episode)
    }
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()

    Column {
        id: column
        width: parent.width
        spacing: 6
        Item {
            width: parent.width
            height: 96
            scale: hover.hovered ? 1.03 : 1
            Behavior on scale { NumberAnimation { duration: 140 } }
            PosterImage {
                anchors.fill: parent
                url: card.episode.stillUrl !== undefined ? card.episode.stillUrl : ""
                radius: 10
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "transparent"
                border.width: card.activeFocus ? 2 : 0
                border.color: AppTheme.palette.text
            }
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 36
                radius: 18
                color: Qt.rgba(0, 0, 0, 0.5)
                AppIcon {
                    anchors.centerIn: parent
                    name: "play_arrow"
                    size: 22
                    color: "white"
                }
            }
            WatchedEye {
                objectName: "watchedEye"
                visible: card.watched
                anchors { top: parent.top; right: parent.right; margins: 6 }
                LayoutMirroring.enabled: false
            }
        }
        Row {
            width: parent.width
            spacing: 4
            AppText {
                id: titleLine
                width: parent.width - (download.visible ? download.width + parent.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: card.episode.episodeNumber + ". " + card.episode.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            TitleDownload {
                id: download
                objectName: "episodeDownload"
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                key: "episode:" + card.episode.id
                url: card.episode.videoUrl
                title: card.seriesTitle + " - " + card.episode.title
                posterUrl: card.seriesPosterUrl
                downloadEnabled: card.episode.downloadEnabled
            }
        }
        AppText {
            width: parent.width
            visible: card.episode.duration !== undefined
            // Fixed English unit in every language, as the title's duration label is.
            text: visible ? card.episode.duration + " min" : ""
            color: AppTheme.palette.textMuted
            font.pixelSize: 11
        }
    }
    HoverHandler {
        id: hover
        cursorShape: card.playable ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        onTapped: {
            card.forceActiveFocus()
            card.activate()
        }
    }
}
