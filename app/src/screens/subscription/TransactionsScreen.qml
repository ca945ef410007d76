import QtQuick
import QtQuick.Controls
import Lumora

// The user's payments as the service recorded them, asked for each time the page opens; pulled down, asked again.
FocusScope {
    id: page
    objectName: "transactionsScreen"
    focus: true
    property string title: qsTr("profile.transactions")
    readonly property var transactions: SubscriptionProvider.transactions

    Timer { interval: 0; running: true; onTriggered: SubscriptionProvider.reloadTransactions() }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: page.title
    }

    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        // A failed load is not an empty history: the failure with a retry; "no payments" only after an answer.
        PageStatusView {
            objectName: "transactionsStatus"
            anchors.fill: parent
            status: SubscriptionProvider.transactionsStatus
            empty: page.transactions.length === 0
            emptyText: qsTr("profile.no_transactions")
            emptyIcon: "receipt_long"
        }

        RefreshableList {
            id: list
            objectName: "transactionsList"
            anchors.fill: parent
            anchors.margins: 16
            visible: page.transactions.length > 0
            focus: true
            spacing: 10
            model: page.transactions
            delegate: TransactionTile {
                required property var modelData
                width: Math.min(ListView.view.width, 720)
                x: (ListView.view.width - width) / 2
                transaction: modelData
            }
            keysActive: page.visible
            refreshing: SubscriptionProvider.transactionsStatus.refreshing
            onRefreshRequested: SubscriptionProvider.reloadTransactions()
        }
    }
}
