import QtQuick
import Lumora

// A title's poster with its badges, title, rating and year; opens the title's page.
Item {
    id: card
    required property var item
    property bool watched: false
    signal opened(var item)

    width: 130
    height: Math.round(width / 0.52)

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
    TapHandler {
        onTapped: card.opened(card.item)
    }
}
