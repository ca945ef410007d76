import QtQuick
import QtQuick.Controls
import Lumora

// The signed-in user's notifications, refreshed each time the page opens; pulled down, refreshed again.
FocusScope {
    id: page
    objectName: "notificationsScreen"
    focus: true
    property string title: qsTr("notifications.title")
    readonly property var items: NotificationProvider.items
    readonly property alias state: screenState

    NotificationsScreenState { id: screenState }
    // After the first frame, so opening the page never waits for the list.
    Timer { interval: 0; running: true; onTriggered: screenState.start() }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: page.title
    }
    TextButton {
        objectName: "markAllRead"
        anchors { right: parent.right; rightMargin: 12; verticalCenter: bar.verticalCenter }
        text: qsTr("notifications.mark_all")
        color: AppTheme.palette.textMuted
        textSize: 13
        onClicked: NotificationProvider.markAllReadNow()
    }

    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        // A failed load is not an empty list: the reason, with a retry; "no notifications" only after a load.
        PageStatusView {
            objectName: "notificationsStatus"
            anchors.fill: parent
            status: NotificationProvider.status
            empty: page.items.length === 0
            emptyText: qsTr("notifications.empty")
            emptyIcon: "notifications_off"
        }

        RefreshableList {
            id: list
            objectName: "notificationsList"
            anchors.fill: parent
            anchors.margins: 16
            visible: page.items.length > 0
            focus: true
            spacing: 10
            // By count: a read mark changes one entry, and the tiles (and the scroll position) stay where they are.
            model: page.items.length
            delegate: NotificationTile {
                required property int index
                width: Math.min(ListView.view.width, 720)
                x: (ListView.view.width - width) / 2
                notification: page.items[index]
                onTapped: screenState.open(index)
            }
            keysActive: page.visible
            refreshing: NotificationProvider.status.refreshing
            onRefreshRequested: NotificationProvider.reload()
        }
    }
}
