import QtQuick
import QtQuick.Layouts
import Lumora

// One payment: what was bought and when, the amount, and how it went.
Rectangle {
    id: tile
    objectName: "transactionTile"
    required property var transaction

    Accessible.role: Accessible.ListItem
    Accessible.name: transaction.title + ", " + amountLabel.text + ", " + statusLabel.text
    Accessible.description: dateLabel.text
    implicitHeight: row.implicitHeight + 32
    radius: 14
    color: AppTheme.palette.surface
    border.width: 1
    border.color: AppTheme.palette.divider

    RowLayout {
        id: row
        anchors { fill: parent; margins: 16 }
        spacing: 14
        StatusDot {
            id: dot
            status: tile.transaction.status
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            AppText {
                Layout.fillWidth: true
                text: tile.transaction.title
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            AppText {
                id: dateLabel
                objectName: "transactionDate"
                Layout.fillWidth: true
                // Only a paid row was paid on its date; the others say when the payment was started.
                text: tile.transaction.dateText === "" ? ""
                      : L10n.format(tile.transaction.status === "paid" ? qsTr("profile.paid_on") : qsTr("profile.started_on"),
                                    { date: tile.transaction.dateText })
                font.pixelSize: 12
                color: AppTheme.palette.textMuted
            }
        }
        ColumnLayout {
            spacing: 4
            AppText {
                id: amountLabel
                objectName: "transactionAmount"
                Layout.alignment: Qt.AlignRight
                text: tile.transaction.formattedAmount + " " + tile.transaction.currency
                font.pixelSize: 14
                font.weight: Font.ExtraBold
            }
            AppText {
                id: statusLabel
                objectName: "transactionStatus"
                Layout.alignment: Qt.AlignRight
                text: L10n.t("profile.status." + tile.transaction.status)
                font.pixelSize: 12
                color: dot.tone
            }
        }
    }
}
