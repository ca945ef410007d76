import QtQuick
import QtQuick.Controls
import Lumora

// The window's own keys. Their sequences come from ShellKeys, the table the shortcut sheet lists.
Item {
    id: keys
    // The sheet "?" and F1 open and close.
    property Popup sheet
    // Off while a page reads Escape itself (the player).
    property bool backEnabled: true
    signal back()

    Shortcut {
        enabled: keys.backEnabled
        sequences: ShellKeys.sequences("back")
        onActivated: keys.back()
    }
    Shortcut {
        sequences: ShellKeys.sequences("fullScreen")
        onActivated: AppWindow.toggleFullScreen()
    }
    Shortcut {
        sequences: ShellKeys.sequences("shortcuts")
        onActivated: keys.sheet.opened ? keys.sheet.close() : keys.sheet.open()
    }
}
