import QtQuick
import QtQuick.Controls
import QtTest
import Lumora

// The live TV page in a real window: the channels come as tiles in the service's order, a channel without a logo
// shows the live-TV icon, and a tile opens the player with its stream and name.
Item {
    id: root
    width: 1280
    height: 800

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }

    TestCase {
        name: "Tv"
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

        function test_tilesOpenThePlayerWithTheChannel() {
            verify(Navigator.open("tv"))
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            compare(page.objectName, "tvScreen")
            tryVerify(() => findAll(page, "channelTile", []).length === 2, 5000)
            const tiles = findAll(page, "channelTile", []).sort((a, b) => a.parent.index - b.parent.index)
            compare(findAll(tiles[0], "channelName", [])[0].text, "News One")
            compare(findAll(tiles[1], "channelName", [])[0].text, "Sport Two")
            verify(findAll(tiles[0], "channelLogo", [])[0].visible)
            verify(!findAll(tiles[0], "channelIcon", [])[0].visible)
            verify(!findAll(tiles[1], "channelLogo", [])[0].visible)
            verify(findAll(tiles[1], "channelIcon", [])[0].visible)
            // A wide window gets more than three columns of tiles a little taller than wide.
            const grid = findAll(page, "tvGrid", [])[0]
            verify(grid.columns > 3)
            fuzzyCompare(tiles[0].width / tiles[0].height, 0.95, 0.01)
            compare(fixture.requestsTo("/api/v1/tv"), 1)
            if (fixture.screenshotDir() !== "")
                grabImage(root).save(fixture.screenshotDir() + "/tv.png")

            mouseClick(tiles[1])
            tryVerify(() => nav.depth === 3 && !nav.busy, 5000)
            const player = nav.currentItem
            compare(player.source, fixture.serviceUrl("/live/2/index.m3u8"))
            compare(player.title, "Sport Two")
            compare(player.startPosition, 0)
            verify(!player.reportsProgress)
            verify(!player.hasNext)
            compare(player.subtitles.length, 0)

            // Leaving the player shows the grid again; reopening the page asks the service again.
            nav.pop(StackView.Immediate)
            tryVerify(() => nav.depth === 2 && !nav.busy)
            compare(nav.currentItem, page)
            verify(grid.visible)
            nav.pop(StackView.Immediate)
            verify(Navigator.open("tv"))
            tryVerify(() => fixture.requestsTo("/api/v1/tv") === 2, 5000)
        }
    }
}
