import QtQuick
import QtQuick.Layouts
import Lumora

// The user's subscription at a glance: the current plan until its end date, or an offer that opens the plans.
Item {
    id: card
    objectName: "subscriptionCard"
    property var subscription
    readonly property bool active: subscription !== undefined && subscription !== null && subscription.isActive

    function openPlans() { Navigator.open(Routes.subscription, { title: qsTr("subscription.title") }) }

    implicitHeight: active ? activeBox.implicitHeight : offerBox.implicitHeight

    Rectangle {
        id: activeBox
        objectName: "activeSubscription"
        anchors.fill: parent
        visible: card.active
        implicitHeight: activeColumn.implicitHeight + 36
        radius: 16
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#E50914" }
            GradientStop { position: 1; color: "#7B0000" }
        }
        ColumnLayout {
            id: activeColumn
            anchors { fill: parent; margins: 18 }
            spacing: 0
            RowLayout {
                spacing: 8
                AppIcon { name: "verified"; size: 18; color: "white" }
                AppText {
                    text: qsTr("subscription.current_plan")
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 12
                }
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: card.active && card.subscription.planName !== undefined ? card.subscription.planName : "—"
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Black
            }
            AppText {
                objectName: "activeUntil"
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: card.active && card.subscription.endsAtText !== ""
                text: visible ? L10n.format(qsTr("subscription.active_until"), { date: card.subscription.endsAtText }) : ""
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 13
            }
        }
    }

    Rectangle {
        id: offerBox
        objectName: "subscriptionOffer"
        anchors.fill: parent
        visible: !card.active
        implicitHeight: offerRow.implicitHeight + 36
        radius: 16
        color: AppTheme.palette.surface
        border.width: 1
        border.color: AppTheme.palette.divider
        TapHandler { onTapped: card.openPlans() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        RowLayout {
            id: offerRow
            anchors { fill: parent; margins: 18 }
            spacing: 12
            AppIcon { name: "lock"; color: AppTheme.palette.textMuted }
            AppText {
                Layout.fillWidth: true
                text: qsTr("subscription.not_subscribed")
                wrapMode: Text.Wrap
                color: AppTheme.palette.textMuted
            }
            FilledButton {
                objectName: "subscribeFromAccount"
                text: qsTr("subscription.subscribe")
                onClicked: card.openPlans()
            }
        }
    }
}
