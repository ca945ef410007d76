import QtQuick
import Lumora

// The one floating message of the window: a new message replaces the one on screen at once, except the ones
// asked to wait their turn (Messages.showSnack).
Item {
    id: host
    property int duration: Messages.displayMs
    // Space kept free under the message (the tab bar on the first page).
    property real bottomInset: 88
    readonly property bool showing: bubble.opacity > 0
    readonly property alias text: label.text

    anchors.fill: parent
    z: 1000

    Connections {
        target: Messages
        function onShown() {
            label.text = Messages.text
            bubble.color = Messages.background
            bubble.opacity = 1
            hideTimer.restart()
        }
    }
    Timer {
        id: hideTimer
        interval: host.duration
        onTriggered: bubble.opacity = 0
    }

    Rectangle {
        id: bubble
        objectName: "floatingMessage"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: host.bottomInset }
        width: Math.min(host.width - 48, Math.max(280, label.implicitWidth + 40))
        height: label.implicitHeight + 28
        radius: 10
        opacity: 0
        visible: opacity > 0
        // Read out when it appears, like a system notice.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: label.text
        Behavior on opacity { NumberAnimation { duration: 180 } }

        AppText {
            id: label
            anchors { fill: parent; leftMargin: 20; rightMargin: 20 }
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        // A click dismisses it early.
        TapHandler {
            onTapped: {
                bubble.opacity = 0
                Messages.dismissed()
            }
        }
    }
}
