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

        CenterLoader {
            anchors.fill: parent
            visible: SubscriptionProvider.loadingTransactions && page.transactions.length === 0
        }
        // A failed load is not an empty history: say what failed, with a retry.
        ErrorView {
            objectName: "transactionsError"
            anchors.fill: parent
            visible: !SubscriptionProvider.loadingTransactions && !SubscriptionProvider.transactionsLoaded
                     && SubscriptionProvider.transactionsError !== ""
            message: SubscriptionProvider.transactionsError
            onRetry: SubscriptionProvider.reloadTransactions()
        }
        Column {
            objectName: "transactionsEmpty"
            anchors.centerIn: parent
            visible: SubscriptionProvider.transactionsLoaded && !SubscriptionProvider.loadingTransactions
                     && page.transactions.length === 0
            spacing: 16
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "receipt_long"
                size: 56
                color: AppTheme.palette.textMuted
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("profile.no_transactions")
                color: AppTheme.palette.textMuted
                font.pixelSize: 15
            }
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
            refreshing: SubscriptionProvider.loadingTransactions && page.transactions.length > 0
            onRefreshRequested: SubscriptionProvider.reloadTransactions()
        }
    }
}
