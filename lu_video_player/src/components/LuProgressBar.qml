import QtQuick
import Qt5Compat.GraphicalEffects
import Lumora.Player

// Seek bar: track, buffered and played parts, a thumb, and a time bubble while held. A tap seeks once on
// release; a drag moves only the thumb and seeks once when let go. Always fills from the left.
Item {
    id: root
    // Microseconds.
    property real position: 0
    property real duration: 0
    property real buffer: 0
    property color activeColor: "#E50914"
    property color glowColor: "#66E50914"
    readonly property bool dragging: bar.dragging
    property string fontFamily
    property string accessibleName

    // A slider to screen readers: its value is the position in seconds, and the times read as text.
    Accessible.role: Accessible.Slider
    Accessible.name: accessibleName
    Accessible.description: LuFormat.duration(position) + " / " + LuFormat.duration(duration)
    readonly property real value: position / 1e6
    readonly property real minimumValue: 0
    readonly property real maximumValue: duration / 1e6

    signal seek(real targetUs)
    signal dragStarted()
    signal dragEnded()

    implicitHeight: 34
    height: 34
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    LuProgressBarState {
        id: bar
        position: root.position
        duration: root.duration
        buffer: root.buffer
        onSeek: (targetUs) => root.seek(targetUs)
        onDragStarted: root.dragStarted()
        onDragEnded: root.dragEnded()
    }

    readonly property real centerY: height / 2
    readonly property real fraction: bar.playedFraction

    Rectangle {
        id: track
        objectName: "track"
        width: root.width
        height: 5
        y: root.centerY - height / 2
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.22)
    }
    Rectangle {
        objectName: "buffered"
        width: root.width * bar.bufferedFraction
        height: 5
        y: track.y
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.38)
    }
    RectangularGlow {
        x: played.x
        y: played.y
        width: played.width
        height: played.height
        glowRadius: bar.dragging ? 12 : 6
        cornerRadius: played.radius + glowRadius
        color: root.glowColor
    }
    Rectangle {
        id: played
        objectName: "played"
        width: root.width * (root.fraction === 0 ? 0.0001 : root.fraction)
        height: 5
        y: track.y
        radius: 5
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, root.activeColor.a * 0.85) }
            GradientStop { position: 1; color: root.activeColor }
        }
    }

    Item {
        id: thumb
        objectName: "thumb"
        property real size: bar.dragging ? 18 : 12
        Behavior on size { NumberAnimation { duration: 120 } }
        width: size
        height: size
        x: root.fraction * (root.width - size)
        y: root.centerY - size / 2

        RectangularGlow {
            readonly property real spreadPx: bar.dragging ? 2 : 0
            x: -spreadPx
            y: -spreadPx
            width: thumb.width + 2 * spreadPx
            height: thumb.height + 2 * spreadPx
            glowRadius: bar.dragging ? 16 : 8
            cornerRadius: width / 2 + glowRadius
            color: root.glowColor
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.activeColor
        }
    }

    Rectangle {
        id: bubble
        objectName: "bubble"
        visible: bar.dragging
        width: bubbleText.width + 20
        height: bubbleText.height + 8
        x: thumb.x + thumb.width / 2 - width / 2
        y: root.centerY - 28 - height / 2
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.85)

        LuTabularText {
            id: bubbleText
            objectName: "bubbleText"
            anchors.centerIn: parent
            text: LuFormat.duration(bar.previewPosition)
            color: "white"
            pixelSize: 12
            weight: Font.DemiBold
            fontFamily: root.fontFamily
        }
    }

    MouseArea {
        id: input
        anchors.fill: parent
        preventStealing: true
        cursorShape: Qt.PointingHandCursor
        property real pressX: 0
        property bool dragged: false

        onPressed: (mouse) => {
            pressX = mouse.x
            dragged = false
            bar.press(mouse.x, width)
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            if (!dragged && Math.abs(mouse.x - pressX) >= Qt.styleHints.startDragDistance) {
                dragged = true
                bar.dragStart(mouse.x, width)
            } else if (dragged) {
                bar.dragUpdate(mouse.x, width)
            }
        }
        onReleased: dragged ? bar.dragEnd() : bar.release()
        onCanceled: bar.cancel()
    }
}
