import QtQuick
import QtQuick.Controls
import Lumora

// A list that asks for its content again three ways: pulled past its top and let go, F5, or Ctrl+R while it is
// on screen. It only asks (refreshRequested); the page's state does the refresh and says while it runs
// (refreshing), and the round indicator at the top shows both the pull and the refresh.
ListView {
    id: list
    // The page's refresh is running.
    property bool refreshing: false
    // When the keys ask: by default while the list shows; a page that hides an empty list keeps them on.
    property bool keysActive: visible
    // How far past the top a pull must go to count.
    property real pullDistance: 72
    // Pulled far enough: letting go asks for a refresh.
    readonly property bool armed: pull.armed
    signal refreshRequested()

    boundsBehavior: Flickable.DragOverBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    QtObject {
        id: pull
        property bool armed: false
    }
    onContentYChanged: if (dragging && contentY < originY - pullDistance) pull.armed = true
    onDraggingChanged: {
        if (dragging || !pull.armed)
            return
        pull.armed = false
        list.refreshRequested()
    }

    // Only the list on screen answers: pages kept behind the current one, and other tabs, are hidden.
    Shortcut {
        sequences: ShellKeys.sequences("refresh")
        enabled: list.keysActive && list.enabled
        onActivated: list.refreshRequested()
    }

    Rectangle {
        objectName: "refreshIndicator"
        // Over the list, not in its scrolling content.
        parent: list
        z: 2
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 12 }
        width: 36
        height: 36
        radius: 18
        color: AppTheme.palette.surface
        visible: pull.armed || list.refreshing
        Spinner {
            anchors.centerIn: parent
            width: 22
            height: 22
            stroke: 2.5
            color: AppTheme.primary
        }
    }
}
