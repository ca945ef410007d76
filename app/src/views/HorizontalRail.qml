import QtQuick
import Lumora

// A sideways row of cards that a mouse wheel scrolls, in the reading direction of the interface.
ListView {
    id: list
    orientation: ListView.Horizontal
    // The window's layout mirroring turns this into right to left in Persian; setting RightToLeft here as well
    // would mirror it back.
    layoutDirection: Qt.LeftToRight
    spacing: 12
    leftMargin: 16
    rightMargin: 16
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        orientation: Qt.Vertical
        onWheel: (event) => {
            const step = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
            const dir = L10n.rtl ? 1 : -1
            const max = Math.max(list.originX, list.contentWidth - list.width + list.originX)
            list.contentX = Math.max(list.originX - list.leftMargin,
                                     Math.min(list.contentX + dir * step, max + list.rightMargin))
        }
    }
}
