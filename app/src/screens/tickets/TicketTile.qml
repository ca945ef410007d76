import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumora

// One ticket in the list: its subject, how many messages and when the last came, and its status.
T.AbstractButton {
    id: tile
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.clicked()
    objectName: "ticketTile"
    required property var ticket
    signal tap()

    // Known statuses have their colour; any other reads like an open ticket.
    readonly property color tone: ticket.status === "answered" ? "#34C759"
                                : ticket.status === "closed" ? "#9A9AA8" : "#F5C518"

    implicitHeight: row.implicitHeight + 32
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    KeyboardNav.card: true
    Accessible.name: ticket.subject
    Accessible.description: chipText.text + ", " + metaText.text
    onClicked: tile.tap()
    Keys.onReturnPressed: tile.tap()
    Keys.onEnterPressed: tile.tap()

    background: Rectangle {
        radius: 14
        color: tile.hovered ? Qt.lighter(AppTheme.palette.surface, 1.15) : AppTheme.palette.surface
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? AppTheme.palette.text : AppTheme.palette.divider
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors { fill: parent; margins: 16 }
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText {
                    objectName: "ticketSubject"
                    Layout.fillWidth: true
                    text: tile.ticket.subject
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
                AppText {
                    id: metaText
                    objectName: "ticketMeta"
                    Layout.fillWidth: true
                    // Digits and dashes have no direction of their own: the mark keeps the count first in Persian.
                    text: (L10n.rtl ? "\u200F" : "") + L10n.formatInteger(tile.ticket.messagesCount) + " · " + tile.ticket.dateText
                    font.pixelSize: 12
                    color: AppTheme.palette.textMuted
                }
            }
            Rectangle {
                objectName: "ticketStatus"
                readonly property alias label: chipText
                implicitWidth: chipText.implicitWidth + 16
                implicitHeight: chipText.implicitHeight + 6
                radius: 6
                color: Qt.rgba(tile.tone.r, tile.tone.g, tile.tone.b, 0.15)
                AppText {
                    id: chipText
                    anchors.centerIn: parent
                    text: L10n.t("tickets.status." + tile.ticket.status)
                    color: tile.tone
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
