import QtQuick
import QtTest
import Lumora
import "qrc:/Lumora/screens/library"

// The library's views follow the library: nothing before it is loaded, rails and sections once it is, and the
// progress of each title drawn and written as the service gave it.
Item {
    id: root
    width: 1000
    height: 800

    Column {
        width: root.width
        LibraryRails { id: rails; width: parent.width }
        ContinueWatchingSection { id: section; width: parent.width }
    }
    Component {
        id: tileComponent
        ContinueWatchingTile { width: 600 }
    }
    Component {
        id: cardComponent
        ContinueCard { }
    }

    TestCase {
        name: "Library"
        when: windowShown

        function findChild(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_tileProgress_data() {
            return [
                { tag: "an eighth", progress: '{"position":60,"duration":480,"percent":0.125}', text: "13%", fill: 0.125 },
                { tag: "past the end", progress: '{"position":600,"duration":500,"percent":1.2}', text: "100%", fill: 1 },
                { tag: "no progress", progress: "null", text: "", fill: 0 }
            ]
        }
        function test_tileProgress(data) {
            const item = fixture.mediaItem('{"id":9,"type":"movie","title":"T","progress":' + data.progress + '}')
            const tile = createTemporaryObject(tileComponent, root, { modelData: item })
            const percent = findChild(tile, "percent")
            compare(percent.visible, data.text !== "")
            if (data.text !== "")
                compare(percent.text, data.text)
            const fill = findChild(tile, "progressFill")
            compare(fill.parent.visible, data.fill > 0)
            fuzzyCompare(fill.width, fill.parent.width * data.fill, 0.5)
        }

        // On the home rail the bar is always there, empty without progress.
        function test_continueCardEmptyBar() {
            const card = createTemporaryObject(cardComponent, root,
                                               { modelData: fixture.mediaItem('{"id":9,"type":"movie","title":"T"}') })
            const fill = findChild(card, "progressFill")
            verify(fill.parent.visible)
            compare(fill.width, 0)
        }

        function test_followsTheLibrary() {
            fixture.clearLibrary()
            tryCompare(rails, "height", 0)
            verify(!section.visible)

            fixture.loadLibrary()
            tryVerify(() => LibraryProvider.loaded)
            verify(findChild(rails, "continueRail").visible)
            verify(findChild(rails, "favoritesRail").visible)
            // A column takes its height when it is next laid out, before the next frame.
            tryVerify(() => rails.height > 0)
            // Two titles: the section offers the whole list.
            verify(section.visible)
            verify(findChild(section, "seeAllWatching").visible)

            fixture.clearLibrary()
            tryCompare(rails, "height", 0)
            verify(!findChild(rails, "continueRail").visible)
            verify(!section.visible)
        }
    }
}
