import QtQuick
import QtQuick.Layouts
import Lumora

// One title of the continue-watching page: picture with progress, title, how far, and a chevron.
Item {
    id: tile
    required property var modelData
    readonly property var item: modelData
    readonly property real fraction: item.progress !== undefined ? item.progress.percent : 0

    objectName: "continueTile"
    implicitHeight: 84
    activeFocusOnTab: true
    KeyboardNav.card: true
    Accessible.role: Accessible.Button
    Accessible.name: tile.item.title
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.open()
    Keys.onReturnPressed: tile.open()
    Keys.onEnterPressed: tile.open()
    Keys.onSpacePressed: tile.open()
    function open() { Navigator.open(Routes.detail, { item: tile.item }) }

    Rectangle {
        visible: tile.activeFocus
        anchors { fill: parent; margins: -4 }
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: AppTheme.palette.text
    }

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Item {
            Layout.preferredWidth: 150
            Layout.preferredHeight: 84
            PosterImage {
                anchors.fill: parent
                url: tile.item.backdropUrl || tile.item.posterUrl || ""
                radius: 10
            }
            AppIcon {
                anchors.centerIn: parent
                name: "play_circle"
                size: 30
                color: Qt.rgba(1, 1, 1, 0.7)
            }
            ProgressBar {
                visible: tile.fraction > 0
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 4; rightMargin: 4 }
                fraction: tile.fraction
                LayoutMirroring.enabled: false
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            AppText {
                Layout.fillWidth: true
                text: tile.item.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            AppText {
                objectName: "percent"
                visible: tile.fraction > 0
                // Whole percent, halves away from zero; more than done reads as 100%.
                text: Math.round(Math.min(1, tile.fraction) * 100) + "%"
                color: AppTheme.palette.textMuted
                font.pixelSize: 12
            }
        }
        AppIcon {
            name: L10n.rtl ? "chevron_left" : "chevron_right"
            color: AppTheme.palette.textMuted
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: tile.open() }
}
