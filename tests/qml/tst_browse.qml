import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/browse"

// The genres and categories tabs in a real window: a tile per entry of the service's lists, in their order, and a
// tile opens that genre's or category's titles.
Item {
    id: root
    width: 1280
    height: 800

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }
    Component {
        id: genres
        GenresScreen { }
    }
    Component {
        id: categories
        CategoriesScreen { }
    }

    TestCase {
        name: "Browse"
        when: windowShown

        function findAll(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, out)
            return out
        }

        function cleanup() {
            nav.pop(null, StackView.Immediate)
        }

        // Clicked, or pressed the way a screen reader does.
        function test_tileOpensItsTitles_data() {
            const rows = []
            for (const reader of [false, true]) {
                rows.push({ tag: "genres" + (reader ? ", screen reader" : ""), screen: genres, view: "genreGrid",
                            tile: "genreTile", names: ["Drama", "Comedy"], kind: "genre", slug: "comedy", pick: 1,
                            reader: reader })
                rows.push({ tag: "categories" + (reader ? ", screen reader" : ""), screen: categories,
                            view: "categoryList", tile: "categoryTile", names: ["Classics"], kind: "category",
                            slug: "classics", pick: 0, reader: reader })
            }
            return rows
        }
        function test_tileOpensItsTitles(data) {
            const page = createTemporaryObject(data.screen, nav.currentItem, { width: root.width, height: root.height })
            tryVerify(() => BrowseProvider.status.loaded, 5000)
            tryVerify(() => findAll(page, data.tile, []).length === data.names.length)
            const tiles = findAll(page, data.tile, []).sort((a, b) => a.y - b.y || a.x - b.x)
            compare(tiles.map((t) => (t.genre || t.category).name), data.names)
            // A view's new delegate takes no input until the view has laid it out.
            waitForItemPolished(findAll(page, data.view, [])[0])
            waitForRendering(page)
            if (data.reader) {
                compare(fixture.accessibleName(tiles[data.pick]), data.names[data.pick])
                verify(fixture.pressAccessibly(tiles[data.pick]))
            } else {
                mouseClick(tiles[data.pick])
            }
            tryVerify(() => nav.depth === 2, 5000, "the tile opens a page")
            tryVerify(() => !nav.busy, 5000, "the page finishes coming in")
            const results = nav.currentItem
            compare(results.objectName, "browseResultsScreen")
            compare(results.kind, data.kind)
            compare(results.slug, data.slug)
            compare(results.title, data.names[data.pick])
        }
    }
}
