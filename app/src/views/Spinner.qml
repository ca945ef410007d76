import QtQuick
import Lumora

// A turning arc in the accent colour: the app's one progress indicator, legible on the dark pages.
Item {
    id: spinner
    property color color: AppTheme.primary
    property real stroke: 3
    property bool running: visible
    implicitWidth: 32
    implicitHeight: 32

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = spinner.stroke
            ctx.lineCap = "round"
            ctx.strokeStyle = spinner.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2 - spinner.stroke, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        Connections {
            target: spinner
            function onColorChanged() { arc.requestPaint() }
        }
        RotationAnimator on rotation {
            running: spinner.running
            loops: Animation.Infinite
            from: 0
            to: 360
            duration: 900
        }
    }
}
