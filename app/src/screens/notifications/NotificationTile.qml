import QtQuick
import QtQuick.Layouts
import Lumora

// One notification: its mark (a film when it opens a title), title and text; outlined in red while unread.
Rectangle {
    id: tile
    objectName: "notificationTile"
    required property var notification
    signal tapped()

    readonly property color accent: "#E50914"
    readonly property bool unread: !tile.notification.read

    implicitHeight: row.implicitHeight + 32
    radius: 14
    color: AppTheme.palette.surface
    border.width: 1
    border.color: tile.unread ? tile.accent : AppTheme.palette.divider
    activeFocusOnTab: true
    KeyboardNav.card: true
    Accessible.role: Accessible.Button
    Accessible.name: tile.notification.title + (tile.unread ? " (" + qsTr("notifications.unread") + ")" : "")
    Accessible.description: tile.notification.body
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.tapped()
    Keys.onReturnPressed: tile.tapped()
    Keys.onEnterPressed: tile.tapped()

    // The ripple: a wash of the text colour while pressed.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: AppTheme.palette.text
        opacity: area.pressed ? 0.08 : area.containsMouse || tile.activeFocus ? 0.04 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            radius: 19
            color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.15)
            AppIcon {
                objectName: "notificationIcon"
                anchors.centerIn: parent
                name: tile.notification.hasTarget ? "movie" : "notifications"
                size: 20
                color: tile.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppText {
                    objectName: "notificationTitle"
                    Layout.fillWidth: true
                    text: tile.notification.title
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    objectName: "unreadDot"
                    visible: tile.unread
                    Layout.minimumWidth: 8
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                    radius: 4
                    color: tile.accent
                }
            }
            AppText {
                objectName: "notificationBody"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: tile.notification.body
                color: AppTheme.palette.textMuted
                font.pixelSize: 13
                lineHeight: 1.4
                wrapMode: Text.Wrap
            }
            AppIcon {
                objectName: "notificationChevron"
                visible: tile.notification.hasTarget
                Layout.topMargin: 6
                name: L10n.rtl ? "chevron_left" : "chevron_right"
                size: 18
                color: AppTheme.palette.textMuted
            }
        }
    }
}
