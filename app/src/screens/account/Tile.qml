import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumora

// One entry of the account list: an icon, the label and a chevron; a danger entry is red.
T.AbstractButton {
    id: tile
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.clicked()
    property string iconName
    property bool danger: false
    readonly property color tint: danger ? AppTheme.primary : AppTheme.palette.text

    Layout.fillWidth: true
    implicitHeight: 54
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: text
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()

    background: Rectangle {
        radius: 10
        color: AppTheme.palette.text
        opacity: tile.down ? 0.12 : tile.hovered || tile.visualFocus ? 0.06 : 0
    }
    contentItem: RowLayout {
        spacing: 16
        AppIcon {
            Layout.leftMargin: 4
            name: tile.iconName
            color: tile.danger ? AppTheme.primary : AppTheme.palette.textMuted
        }
        AppText {
            Layout.fillWidth: true
            text: tile.text
            color: tile.tint
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        AppIcon {
            Layout.rightMargin: 4
            visible: !tile.danger
            name: L10n.rtl ? "chevron_left" : "chevron_right"
            color: AppTheme.palette.textMuted
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
