import QtQuick
import QtQuick.Controls
import Lumora

ApplicationWindow {
    id: window
    title: "Lumora"
    x: 10
    y: 10
    // 1280 by 720 where the screen has room; on a small or scaled screen (a laptop at 2x) the first window fits
    // it, leaving room for the window's frame. Not bound to x and y: a remembered place must not resize it.
    width: Screen.desktopAvailableWidth > 0 ? Math.min(1280, Screen.desktopAvailableWidth - 20) : 1280
    height: Screen.desktopAvailableHeight > 0 ? Math.min(720, Screen.desktopAvailableHeight - 60) : 720
    visible: false
    color: AppTheme.palette.background
    font.family: AppTheme.fontFamily
    KeyboardNav.followFocus: true

    LayoutMirroring.enabled: L10n.rtl
    LayoutMirroring.childrenInherit: true

    Behavior on color { ColorAnimation { duration: AppTheme.changeAnimationMs } }

    // Back: Escape, Alt+Left, the mouse's back button.
    function goBack() {
        if (navigator.depth > 1)
            navigator.pop()
        else
            shell.handleBack()
    }

    MainShell {
        id: shell
    }

    PageStack {
        id: navigator
        anchors.fill: parent
        initialItem: shell
    }

    FloatingMessage {
        objectName: "messageHost"
        bottomInset: navigator.depth > 1 ? 32 : 88
    }

    ShortcutSheet {
        id: shortcutSheet
    }
    readonly property alias shortcutSheet: shortcutSheet
    ShellShortcuts {
        sheet: shortcutSheet
        // A page that reads Escape itself (the player) gets the key first.
        backEnabled: !(navigator.currentItem && navigator.currentItem.handlesBackKey === true)
        onBack: window.goBack()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: window.goBack()
    }

    // The small player holds a player page only. One that closed gives the window back its place, unless another
    // player page takes over within a moment (the next episode opens once its page is looked up).
    function playerInFront() {
        return navigator.currentItem !== null && navigator.currentItem.objectName === "playerPage"
    }
    Connections {
        target: navigator
        function onCurrentItemChanged() {
            if (AppWindow.mini && !window.playerInFront())
                leaveMiniTimer.restart()
        }
    }
    Timer {
        id: leaveMiniTimer
        interval: 1500
        onTriggered: if (AppWindow.mini && !window.playerInFront()) AppWindow.leaveMini()
    }
}
