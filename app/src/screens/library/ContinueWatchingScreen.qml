import QtQuick
import QtQuick.Controls
import Lumora

// Every title in progress; pull down (or F5) to ask the service again.
FocusScope {
    id: page
    objectName: "continueWatchingScreen"
    focus: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F5) {
            list.refresh()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: qsTr("account.watching")
    }

    ListView {
        id: list
        objectName: "continueList"
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        leftMargin: 16
        rightMargin: 16
        topMargin: 16
        bottomMargin: 16
        spacing: 14
        clip: true
        model: LibraryProvider.continueWatching
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar { }
        delegate: ContinueWatchingTile {
            width: list.width - list.leftMargin - list.rightMargin
        }

        readonly property bool refreshing: LibraryProvider.refreshing
        function refresh() { LibraryProvider.refresh() }
        onDragEnded: if (contentY < originY - 80) refresh()

        // The spinner while asking; after a failed refresh, what went wrong with a retry above the kept list.
        header: Item {
            width: list.width - 32
            height: list.refreshing ? 48 : (failure.visible ? failure.height + 16 : 0)
            Spinner {
                anchors.centerIn: parent
                visible: list.refreshing
                width: 28
                height: 28
                stroke: 2.5
            }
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
                    onClicked: list.refresh()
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
