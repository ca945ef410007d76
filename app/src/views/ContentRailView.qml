import QtQuick
import Lumora

// A titled horizontal row of poster cards; nothing at all when it has no titles.
Column {
    id: root
    property string title
    property var items: []
    property bool canSeeAll: false
    // Tells whether a title was watched on this device (the page passes the library's answer); none: no eyes.
    property var isWatched: null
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

    HorizontalRail {
        id: list
        objectName: "railList"
        width: root.width
        height: 240
        model: root.hasItems ? root.items : []
        delegate: PosterCard {
            required property var modelData
            item: modelData
            watched: !!root.isWatched && root.isWatched(modelData)
            width: 130
            height: 240
            onOpened: (i) => root.opened(i)
        }
    }
}
