import QtQuick
import Lumora.Player

// Taps, double taps, drags and long presses on the picture. Unlocked: start and end halves in reading order;
// locked: any tap only brings the unlock button back.
Item {
    id: gestures
    required property Item player
    readonly property var session: player.session

    MouseArea {
        anchors.fill: parent
        visible: gestures.session.locked
        onClicked: gestures.session.onTapScreen()
    }

    Row {
        id: halves
        anchors.fill: parent
        visible: !gestures.session.locked
        Repeater {
            model: 2
            GestureHalf {
                required property int index
                width: halves.width / 2
                height: halves.height
                isEnd: index === 1
            }
        }
    }

    // Double tap seeks, vertical drag sets brightness (start) or volume (end), long press plays at double
    // speed; a single tap toggles the overlay.
    component GestureHalf: MouseArea {
        id: half
        property bool isEnd: false
        property real lastY: 0
        property real pressY: 0
        property bool dragging: false
        property bool held: false
        acceptedButtons: Qt.LeftButton
        pressAndHoldInterval: 500
        Timer {
            id: singleTap
            interval: 250
            onTriggered: gestures.session.onTapScreen()
        }
        onPressed: (mouse) => {
            pressY = mouse.y
            lastY = mouse.y
            dragging = false
            held = false
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            if (!dragging && Math.abs(mouse.y - pressY) > 12) {
                dragging = true
                lastY = mouse.y
                return
            }
            if (dragging && !held) {
                gestures.session.onVerticalDrag(mouse.y - lastY, isEnd)
                lastY = mouse.y
            }
        }
        onPressAndHold: {
            if (dragging)
                return
            held = true
            gestures.session.startBoost()
        }
        onReleased: {
            if (held)
                gestures.session.endBoost()
        }
        onClicked: {
            if (dragging || held)
                return
            singleTap.restart()
        }
        onDoubleClicked: {
            singleTap.stop()
            // The start half in reading order seeks back.
            gestures.session.flashSeek(isEnd)
        }
    }
}
