import QtQuick
import Lumora

// A title's poster with its badges, title, rating and year; opens the title's page.
Item {
    id: card
    required property var item
    // Watched on this device: the page that shows the card knows it (see the lists' isWatched).
    property bool watched: false
    signal opened(var item)

    // The tag the title's page shows the same picture under, so the poster can fly into its header.
    readonly property string heroTag: card.item ? "poster-" + (card.item.isSeries ? "series" : "movie") + "-" + card.item.id : ""

    width: 130
    height: Math.round(width / 0.52)

    activeFocusOnTab: true
    KeyboardNav.card: true
    Accessible.role: Accessible.Button
    Accessible.name: !card.item ? "" : card.item.year !== undefined ? card.item.title + ", " + card.item.year : card.item.title
    Accessible.onPressAction: if (card.enabled && card.visible) card.open()
    Keys.onReturnPressed: card.open()
    Keys.onEnterPressed: card.open()
    Keys.onSpacePressed: card.open()

    readonly property real textBlock: 44

    Item {
        id: poster
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: card.height - card.textBlock
        scale: hover.hovered ? 1.03 : 1.0
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }

        PosterImage {
            anchors.fill: parent
            url: card.item && card.item.posterUrl ? card.item.posterUrl : ""
            radius: 14
        }
        Rectangle {
            objectName: "focusRing"
            visible: card.activeFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: 16
            color: "transparent"
            border.width: 2
            border.color: AppTheme.palette.text
        }

        // Badges sit on physical corners, the same in right-to-left layouts.
        Item {
            anchors.fill: parent
            anchors.margins: 8
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            Rectangle {
                objectName: "seriesTag"
                visible: !!(card.item && card.item.isSeries)
                anchors { top: parent.top; left: parent.left }
                width: seriesLabel.implicitWidth + 10
                height: seriesLabel.implicitHeight + 4
                radius: 5
                color: AppTheme.primary
                AppText {
                    id: seriesLabel
                    anchors.centerIn: parent
                    // A fixed English tag in every language, like the type badge: not a translation key.
                    text: "SERIES"
                    color: "white"
                    font.family: "Inter"
                    font.pixelSize: 9
                    font.weight: Font.Bold
                }
            }
            WatchedEye {
                objectName: "watchedEye"
                visible: card.watched
                anchors { top: parent.top; right: parent.right }
            }
            FreeBadge {
                objectName: "freeBadge"
                visible: !!(card.item && card.item.isFree)
                anchors { bottom: parent.bottom; left: parent.left }
            }
        }
    }

    AppText {
        id: titleText
        anchors { top: poster.bottom; topMargin: 6; left: parent.left; right: parent.right }
        text: card.item ? card.item.title : ""
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Row {
        anchors { top: titleText.bottom; topMargin: 2; left: parent.left }
        spacing: 8
        RatingBadge {
            objectName: "rating"
            rating: card.item ? card.item.rating : 0
            compact: true
        }
        AppText {
            text: card.item && card.item.year !== undefined ? String(card.item.year) : ""
            color: AppTheme.palette.textMuted
            font.pixelSize: 11
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    // The picture as it is on screen, handed to the page it opens; kept while the card lives.
    property var heroShot: null
    TapHandler { onTapped: card.open() }
    function open() {
        const rect = poster.mapToItem(null, 0, 0, poster.width, poster.height)
        // A copy of what is on screen flies at once; the network picture would take a moment to decode.
        if (!poster.grabToImage((shot) => {
            card.heroShot = shot
            Navigator.markOrigin(card.heroTag, rect, shot.url)
            card.opened(card.item)
        })) {
            card.opened(card.item)
        }
    }
}
