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

        property bool refreshing: false
        function refresh() {
            if (refreshing)
                return
            refreshing = true
            LibraryProvider.refresh()
        }
        onDragEnded: if (contentY < originY - 80) refresh()
        Connections {
            target: LibraryProvider
            function onChanged() { list.refreshing = false }
        }

        header: Item {
            width: list.width - 32
            height: list.refreshing ? 48 : 0
            Spinner {
                anchors.centerIn: parent
                visible: list.refreshing
                width: 28
                height: 28
                stroke: 2.5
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
