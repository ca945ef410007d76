import QtQuick
import Lumora

// A titled horizontal row of poster cards; nothing at all when it has no titles.
Column {
    id: root
    property string title
    property var items: []
    property bool canSeeAll: false
    signal seeAll()
    signal opened(var item)

    visible: items && items.length > 0
    height: visible ? implicitHeight : 0
    spacing: 10

    SectionHeader {
        x: 16
        width: root.width - 32
        title: root.title
        canSeeAll: root.canSeeAll
        onSeeAll: root.seeAll()
    }

    ListView {
        id: list
        width: root.width
        height: 240
        orientation: ListView.Horizontal
        layoutDirection: L10n.rtl ? Qt.RightToLeft : Qt.LeftToRight
        spacing: 12
        leftMargin: 16
        rightMargin: 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.visible ? root.items : []
        delegate: PosterCard {
            required property var modelData
            item: modelData
            width: 130
            height: 240
            onOpened: (i) => root.opened(i)
        }

        // A mouse wheel scrolls the row sideways.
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
}
