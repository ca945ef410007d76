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

    // Not `visible`: it turns false whenever a page covers the rail, and the list it sits in would lose its place.
    readonly property bool hasItems: !!items && items.length > 0
    visible: hasItems
    height: hasItems ? implicitHeight : 0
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
        objectName: "railList"
        width: root.width
        height: 240
        orientation: ListView.Horizontal
        // The window's layout mirroring turns this into right to left in Persian; setting RightToLeft here as well
        // would mirror it back.
        layoutDirection: Qt.LeftToRight
        spacing: 12
        leftMargin: 16
        rightMargin: 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.hasItems ? root.items : []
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
