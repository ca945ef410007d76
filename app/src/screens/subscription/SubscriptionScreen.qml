import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The plans on sale and the user's current one. A plan's button starts a payment on the gateway in the browser;
// the page follows it until the service says how it went.
FocusScope {
    id: page
    objectName: "subscriptionScreen"
    focus: true
    property string title: qsTr("subscription.title")
    readonly property alias state: purchase

    readonly property var subscription: AuthProvider.user !== undefined ? AuthProvider.user.subscription : undefined
    readonly property bool active: subscription !== undefined && subscription.isActive
    readonly property var plans: SubscriptionProvider.plans

    SubscriptionScreenState { id: purchase }
    // After the first frame, so the page shows at once.
    Timer { interval: 0; running: true; onTriggered: purchase.start() }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: page.title
    }

    Item {
        id: body
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        // Before any plans are known: the spinner, or what failed with a retry. The current plan and a pending
        // payment show below whatever the plans did.
        PageStatusView {
            objectName: "plansStatus"
            anchors.fill: parent
            visible: page.plans.length === 0
            status: SubscriptionProvider.plansStatus
        }

        Flickable {
            id: flick
            objectName: "plansList"
            anchors.fill: parent
            visible: page.plans.length > 0 || SubscriptionProvider.plansStatus.loaded
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                // Readable on a wide window: the cards keep to a column in the middle.
                width: Math.min(flick.width - 32, 720)
                x: (flick.width - width) / 2
                y: 16
                spacing: 0

                // The gateway is open in the browser: this page waits for its answer.
                Rectangle {
                    objectName: "paymentPending"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 20
                    visible: purchase.tracking
                    implicitHeight: pendingRow.implicitHeight + 28
                    radius: 12
                    color: AppTheme.palette.surfaceAlt
                    Accessible.role: Accessible.StaticText
                    Accessible.name: pendingText.text
                    RowLayout {
                        id: pendingRow
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                                  leftMargin: 16; rightMargin: 16 }
                        spacing: 12
                        Spinner { width: 22; height: 22; stroke: 2.5 }
                        AppText {
                            id: pendingText
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: qsTr("subscription.waiting_for_gateway")
                        }
                    }
                }
                ActiveCard {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 20
                    visible: page.active
                    planName: page.active && page.subscription.planName !== undefined ? page.subscription.planName : ""
                }
                AppText {
                    Layout.fillWidth: true
                    text: qsTr("subscription.choose_plan")
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                }
                Item { Layout.preferredHeight: 14 }
                Repeater {
                    model: page.plans
                    PlanCard {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.bottomMargin: 14
                        plan: modelData
                        busy: purchase.purchasing && purchase.purchasingSlug === modelData.slug
                        onSubscribe: purchase.subscribe(modelData.slug)
                    }
                }
            }
        }
    }
}
