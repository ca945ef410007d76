import QtQuick
import Lumora

// A sideways row of cards, in the reading direction of the interface.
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

    // A plain wheel belongs to the page: the row lets it through. Shift with the wheel, or a sideways wheel (a
    // touchpad's, a tilting wheel's), moves the row.
    function scrollBy(step) {
        // A row that fits has nowhere to go: moving it would only push its cards off their edge.
        const free = list.contentWidth + list.leftMargin + list.rightMargin - list.width
        if (free <= 0)
            return
        const dir = L10n.rtl ? 1 : -1
        const least = list.originX - list.leftMargin
        list.contentX = Math.max(least, Math.min(list.contentX + dir * step, least + free))
    }
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        orientation: Qt.Vertical
        acceptedModifiers: Qt.ShiftModifier
        onWheel: (event) => list.scrollBy(event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x)
    }
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        orientation: Qt.Horizontal
        acceptedModifiers: Qt.NoModifier
        onWheel: (event) => list.scrollBy(event.angleDelta.x)
    }
}
