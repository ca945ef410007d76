import QtQuick
import QtQuick.Layouts
import Lumora

// A section's title, and "see all" when the section has more to show.
RowLayout {
    id: root
    property string title
    property bool canSeeAll: false
    signal seeAll()

    spacing: 8
    AppText {
        Layout.fillWidth: true
        text: root.title
        elide: Text.ElideRight
        font.pixelSize: 17
        font.weight: Font.Bold
    }
    Row {
        visible: root.canSeeAll
        spacing: 2
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("common.see_all")
            color: seeAllHover.hovered ? AppTheme.primary : AppTheme.palette.textMuted
            font.pixelSize: 13
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: L10n.rtl ? "chevron_left" : "chevron_right"
            size: 18
            color: seeAllHover.hovered ? AppTheme.primary : AppTheme.palette.textMuted
        }
        HoverHandler {
            id: seeAllHover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: root.seeAll()
        }
    }
}
