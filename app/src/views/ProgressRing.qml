import QtQuick
import Lumora

// A ring filled clockwise to `value` (0..1); while the value is unknown it turns as a spinner instead.
Item {
    id: ring
    property real value: 0
    // For screen readers, which read the value between these.
    readonly property real minimumValue: 0
    readonly property real maximumValue: 1
    property bool indeterminate: false
    property color color: AppTheme.primary
    property real stroke: 2.5
    implicitWidth: 26
    implicitHeight: 26

    Spinner {
        anchors.fill: parent
        visible: ring.indeterminate
        color: ring.color
        stroke: ring.stroke
    }
    Canvas {
        id: arc
        anchors.fill: parent
        visible: !ring.indeterminate
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = Math.min(width, height) / 2 - ring.stroke
            ctx.lineWidth = ring.stroke
            ctx.strokeStyle = Qt.rgba(ring.color.r, ring.color.g, ring.color.b, 0.25)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 2)
            ctx.stroke()
            const shown = Math.max(0, Math.min(1, ring.value))
            if (shown > 0) {
                ctx.strokeStyle = ring.color
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + shown * Math.PI * 2)
                ctx.stroke()
            }
        }
        Connections {
            target: ring
            function onValueChanged() { arc.requestPaint() }
            function onColorChanged() { arc.requestPaint() }
        }
    }
}
