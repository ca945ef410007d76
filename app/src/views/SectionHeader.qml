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
        objectName: "seeAll"
        visible: root.canSeeAll
        spacing: 2
        activeFocusOnTab: visible
        Accessible.role: Accessible.Link
        Accessible.name: qsTr("common.see_all") + ": " + root.title
        Accessible.onPressAction: if (root.enabled && root.visible) root.seeAll()
        Keys.onReturnPressed: root.seeAll()
        Keys.onEnterPressed: root.seeAll()
        Keys.onSpacePressed: root.seeAll()
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("common.see_all")
            color: seeAllHover.hovered || parent.activeFocus ? AppTheme.primary : AppTheme.palette.textMuted
            font.pixelSize: 13
            font.underline: parent.activeFocus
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
