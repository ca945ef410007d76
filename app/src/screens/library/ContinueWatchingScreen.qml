import QtQuick
import QtQuick.Controls
import Lumora

// Every title in progress; pull down (or F5, Ctrl+R) to ask the service again.
FocusScope {
    id: page
    objectName: "continueWatchingScreen"
    focus: true

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: qsTr("account.watching")
    }

    RefreshableList {
        id: list
        objectName: "continueList"
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        leftMargin: 16
        rightMargin: 16
        topMargin: 16
        bottomMargin: 16
        spacing: 14
        model: LibraryProvider.continueWatching
        delegate: ContinueWatchingTile {
            width: list.width - list.leftMargin - list.rightMargin
        }

        keysActive: page.visible
        refreshing: LibraryProvider.refreshing
        onRefreshRequested: LibraryProvider.refresh()

        // After a failed refresh, what went wrong with a retry above the kept list.
        header: Item {
            width: list.width - 32
            height: failure.visible ? failure.height + 16 : 0
            Row {
                id: failure
                objectName: "refreshFailure"
                anchors.centerIn: parent
                visible: !list.refreshing && LibraryProvider.refreshError !== ""
                spacing: 12
                AppText {
                    id: failureText
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, list.width - retryButton.width - 64)
                    wrapMode: Text.Wrap
                    text: LibraryProvider.refreshError
                    color: "#D32F2F"
                }
                TextButton {
                    id: retryButton
                    objectName: "refreshRetry"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("common.retry")
                    onClicked: LibraryProvider.refresh()
                }
            }
        }
        footer: Item {
            width: list.width - 32
            height: list.count === 0 ? 160 : 0
            AppText {
                anchors { top: parent.top; topMargin: 120; horizontalCenter: parent.horizontalCenter }
                visible: list.count === 0
                text: qsTr("common.nothing_here")
                color: AppTheme.palette.textMuted
            }
        }
    }
}
