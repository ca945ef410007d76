import QtQuick
import QtQuick.Layouts
import Lumora

// One plan: name and description, the price, what it includes, and the button that buys it.
Rectangle {
    id: card
    objectName: "planCard"
    required property var plan
    property bool busy: false
    signal subscribe()

    implicitHeight: content.implicitHeight + 36
    radius: 16
    color: AppTheme.palette.surface
    border.width: 1
    border.color: AppTheme.palette.divider

    ColumnLayout {
        id: content
        anchors { fill: parent; margins: 18 }
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText {
                    Layout.fillWidth: true
                    text: card.plan.name
                    wrapMode: Text.Wrap
                    font.pixelSize: 18
                    font.weight: Font.ExtraBold
                }
                AppText {
                    Layout.fillWidth: true
                    visible: card.plan.description !== undefined
                    text: visible ? card.plan.description : ""
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: AppTheme.palette.textMuted
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 0
                AppText {
                    objectName: "planPrice"
                    Layout.alignment: Qt.AlignRight
                    text: card.plan.formattedPrice
                    color: "#E50914"
                    font.pixelSize: 20
                    font.weight: Font.Black
                }
                AppText {
                    Layout.alignment: Qt.AlignRight
                    text: card.plan.currency
                    font.pixelSize: 11
                    color: AppTheme.palette.textMuted
                }
            }
        }

        Item { Layout.preferredHeight: 12; visible: card.plan.features.length > 0 }
        Repeater {
            model: card.plan.features
            RowLayout {
                required property string modelData
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                spacing: 8
                // Both at the top: a feature that wraps keeps its tick on its first line.
                AppIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    name: "check_circle"
                    size: 18
                    color: "#00C2FF"
                }
                AppText {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: modelData
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                }
            }
        }

        Item { Layout.preferredHeight: 14 }
        AppText {
            Layout.fillWidth: true
            text: L10n.format(qsTr("subscription.per_period"), { days: L10n.formatInteger(card.plan.durationDays) })
            font.pixelSize: 12
            color: AppTheme.palette.textMuted
        }
        Item { Layout.preferredHeight: 10 }
        FilledButton {
            objectName: "subscribeButton"
            Layout.fillWidth: true
            implicitHeight: 48
            enabled: !card.busy
            text: card.busy ? "" : qsTr("subscription.subscribe")
            // Each card's button says which plan it buys; the busy one still has a name.
            Accessible.name: qsTr("subscription.subscribe") + ": " + card.plan.name
            onClicked: card.subscribe()
            Spinner {
                anchors.centerIn: parent
                width: 18
                height: 18
                stroke: 2
                color: "white"
                visible: card.busy
            }
        }
    }
}
