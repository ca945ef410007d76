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
            // A row that fits has nowhere to go: moving it would only push its cards off their edge.
            const free = list.contentWidth + list.leftMargin + list.rightMargin - list.width
            if (free <= 0)
                return
            const step = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
            const dir = L10n.rtl ? 1 : -1
            const least = list.originX - list.leftMargin
            list.contentX = Math.max(least, Math.min(list.contentX + dir * step, least + free))
        }
    }
}
