import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

// The volume, 0 to 1: a thin track in the accent colour and a white handle.
Slider {
    id: slider
    property color accent: "white"
    width: 96
    height: 24
    from: 0
    to: 1
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Slider
    background: Item {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - 1.5
        width: slider.availableWidth
        height: 3
        Rectangle {
            anchors.fill: parent
            radius: 1.5
            color: Qt.rgba(1, 1, 1, 0.24)
        }
        Rectangle {
            x: slider.mirrored ? parent.width - width : 0
            width: slider.visualPosition * parent.width * (slider.mirrored ? -1 : 1) + (slider.mirrored ? parent.width : 0)
            height: parent.height
            radius: 1.5
            color: slider.accent
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 12
        height: 12
        radius: 6
        color: "white"
        border.width: slider.visualFocus ? 2 : 0
        border.color: slider.accent
        layer.enabled: true
        layer.effect: DropShadow {
            radius: slider.pressed ? 6 : 1
            samples: 13
            color: "#80000000"
        }
    }
}
