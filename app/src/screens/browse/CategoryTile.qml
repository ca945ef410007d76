import QtQuick
import QtQuick.Layouts
import Lumora

// A category as a wide coloured band: its name, its description on one line, and an arrow.
Item {
    id: tile
    required property var category
    required property int position
    signal opened(var category)

    // Five colour pairs in turn, left to right in every reading direction.
    readonly property var colours: [["#E50914", "#7B0000"], ["#00C2FF", "#004E66"], ["#7B61FF", "#2E2486"],
                                    ["#F5A623", "#7A5200"], ["#34C759", "#155C2A"]]
    readonly property var pair: colours[position % 5]

    objectName: "categoryTile"
    height: 96
    Accessible.role: Accessible.Button
    Accessible.name: category.name
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.opened(tile.category)
    activeFocusOnTab: true
    KeyboardNav.card: true
    Keys.onReturnPressed: tile.opened(tile.category)
    Keys.onEnterPressed: tile.opened(tile.category)

    Rectangle {
        objectName: "band"
        anchors.fill: parent
        radius: 18
        border.width: tile.activeFocus ? 2 : 0
        border.color: AppTheme.palette.text
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: tile.pair[0] }
            GradientStop { position: 1; color: tile.pair[1] }
        }
    }
    RowLayout {
        anchors { fill: parent; leftMargin: 20; rightMargin: 16 }
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            AppText {
                Layout.fillWidth: true
                text: tile.category.name
                color: "white"
                elide: Text.ElideRight
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            AppText {
                objectName: "description"
                Layout.fillWidth: true
                visible: tile.category.description !== undefined && tile.category.description !== ""
                text: visible ? tile.category.description : ""
                color: Qt.rgba(1, 1, 1, 0.85)
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
            }
        }
        AppIcon {
            name: L10n.rtl ? "arrow_back" : "arrow_forward"
            color: "white"
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: tile.opened(tile.category) }
}
