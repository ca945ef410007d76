import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/detail"

// The cast row in a real window: names and characters, arrows that appear over a row wider than the window, and a
// tile that opens the person's page with what it knows.
Item {
    id: root
    width: 600
    height: 400

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }
    Component {
        id: rowComponent
        CastRow { width: 600 }
    }

    TestCase {
        name: "Cast"
        when: windowShown

        function findAll(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, out)
            return out
        }
        function first(item, name) {
            return findAll(item, name, [])[0]
        }
        function cleanup() {
            nav.pop(null, StackView.Immediate)
        }

        function castOf(count) {
            const members = []
            for (let i = 0; i < count; ++i)
                members.push('{"id":' + (i + 1) + ',"name":"' + (i === 1 ? "" : "Person " + (i + 1)) + '"'
                             + (i === 0 ? ',"character":"The Hero","photo_url":"' + fixture.imageUrl(5) + '"' : "") + '}')
            return fixture.mediaItem('{"id":1,"type":"movie","title":"T","cast":[' + members.join(",") + ']}').cast
        }

        function test_tilesAndArrows() {
            const row = createTemporaryObject(rowComponent, nav.currentItem, { cast: castOf(12) })
            waitForRendering(row)
            const tiles = findAll(row, "castTile", []).sort((a, b) => a.member.id - b.member.id)
            compare(first(tiles[0], "castName").text, "Person 1")
            verify(first(tiles[0], "castCharacter").visible)
            compare(first(tiles[0], "castCharacter").text, "The Hero")
            compare(first(tiles[1], "castName").text, "")
            verify(!first(tiles[2], "castCharacter").visible)

            const rail = first(row, "castRail")
            verify(!first(row, "castForward").visible)
            mouseMove(rail, 290, 50)
            mouseMove(rail, 300, 60)
            tryVerify(() => row.pointerOver && first(row, "castForward").visible)
            verify(!first(row, "castBack").visible)
            const before = rail.contentX
            mouseClick(first(row, "castForward"))
            // Four fifths of the row on, once the slide has settled.
            tryVerify(() => Math.abs(rail.contentX - (before + rail.width * 0.8)) < 1)
            tryVerify(() => first(row, "castBack").visible)
            // Its last frames would otherwise undo the scroll back below.
            tryVerify(() => !row.sliding)

            rail.contentX = rail.originX - rail.leftMargin
            waitForRendering(row)
            const tile = findAll(row, "castTile", []).filter((t) => t.member.id === 1)[0]
            mouseClick(tile)
            tryVerify(() => nav.depth === 2 && !nav.busy)
            compare(nav.currentItem.objectName, "actorScreen")
            compare(nav.currentItem.name, "Person 1")
            compare(nav.currentItem.photoUrl, fixture.imageUrl(5))
        }

        function test_noCastNoRow() {
            const row = createTemporaryObject(rowComponent, nav.currentItem, { cast: castOf(0) })
            verify(!row.visible)
        }
    }
}
