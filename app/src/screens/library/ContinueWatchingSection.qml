import QtQuick
import QtQuick.Layouts
import Lumora

// The account page's "currently watching": the first title large, and the way to the whole list.
ColumnLayout {
    id: root
    readonly property var list: LibraryProvider.continueWatching
    readonly property var first: list.length > 0 ? list[0] : undefined
    readonly property real fraction: first !== undefined && first.progress !== undefined ? first.progress.percent : 0

    objectName: "continueWatchingSection"
    visible: list.length > 0
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        AppIcon {
            name: "play_circle_outline"
            size: 20
            color: AppTheme.primary
        }
        AppText {
            Layout.fillWidth: true
            text: qsTr("account.watching")
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        TextButton {
            objectName: "seeAllWatching"
            visible: root.list.length > 1
            text: qsTr("common.see_all")
            color: AppTheme.palette.textMuted
            onClicked: Navigator.open(Routes.continueWatching)
        }
    }

    Item {
        objectName: "watchingCard"
        Layout.fillWidth: true
        Layout.preferredHeight: 170
        Layout.bottomMargin: 20
        PosterImage {
            anchors.fill: parent
            url: root.first !== undefined ? (root.first.backdropUrl || root.first.posterUrl || "") : ""
            radius: 14
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            gradient: Gradient {
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.87) }
            }
        }
        AppIcon {
            anchors.centerIn: parent
            name: "play_circle"
            size: 48
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        AppText {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 12; rightMargin: 12; bottomMargin: 14 }
            text: root.first !== undefined ? root.first.title : ""
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 16
            font.weight: Font.ExtraBold
        }
        ProgressBar {
            objectName: "watchingProgress"
            visible: root.fraction > 0
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 6; rightMargin: 6 }
            fraction: root.fraction
            LayoutMirroring.enabled: false
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: Navigator.open(Routes.continueWatching) }
    }
}
