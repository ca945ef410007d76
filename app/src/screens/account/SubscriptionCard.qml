import QtQuick
import QtQuick.Layouts
import Lumora

// The user's subscription at a glance: active until a date, or an offer to choose a plan.
Rectangle {
    id: card
    objectName: "subscriptionCard"
    property var subscription
    readonly property bool active: subscription !== undefined && subscription.isActive

    implicitHeight: row.implicitHeight + 32
    radius: 14
    color: AppTheme.palette.surface
    border.width: 1
    border.color: active ? AppTheme.primary : AppTheme.palette.divider

    RowLayout {
        id: row
        anchors { fill: parent; margins: 16 }
        spacing: 14
        AppIcon {
            name: "workspace_premium"
            size: 30
            color: card.active ? AppTheme.primary : AppTheme.palette.textMuted
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: card.active ? (card.subscription.planName !== undefined ? card.subscription.planName
                                                                               : qsTr("subscription.current_plan"))
                                  : qsTr("subscription.not_subscribed")
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            AppText {
                visible: card.active && card.subscription.endsAt !== undefined
                Layout.fillWidth: true
                text: visible ? L10n.format(qsTr("subscription.active_until"),
                                            { date: card.subscription.endsAt.toLocaleDateString(Qt.locale(L10n.language), Locale.LongFormat) })
                              : ""
                color: AppTheme.palette.textMuted
                font.pixelSize: 13
            }
        }
        FilledButton {
            visible: !card.active
            text: qsTr("subscription.choose_plan")
            onClicked: Navigator.open("subscription", { title: qsTr("subscription.title") })
        }
    }
}
