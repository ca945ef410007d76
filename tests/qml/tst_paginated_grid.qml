import QtQuick
import QtTest
import Lumora

Item {
    id: root
    width: 720
    height: 900

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }

    CatalogGridState { id: pager }
    PaginatedMediaGrid {
        id: grid
        anchors.fill: parent
        pager: pager
    }

    TestCase {
        name: "PaginatedGrid"
        when: windowShown

        function findAll(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, out)
            return out
        }
        function texts(item, out) {
            if (item.text !== undefined && typeof item.text === "string" && item.visible && item.text !== "")
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                texts(item.children[i], out)
            return out
        }

        // A first page that failed says why, with a retry that loads it; never "nothing here".
        function test_failedFirstPageSaysWhyAndRetries() {
            fixture.answerOnce("GET", "/api/v1/movies", 500, "{}")
            pager.showCatalog("series")
            pager.showCatalog("movies")
            const error = findAll(grid, "gridError", [])[0]
            tryVerify(() => error.visible)
            const shown = texts(grid, [])
            verify(shown.indexOf("Server error (500). Please try again.") >= 0, shown.join(" | "))
            verify(shown.indexOf(qsTr("common.nothing_here")) < 0)
            mouseClick(findAll(error, "", []).filter((i) => i.text === qsTr("common.retry"))[0])
            tryCompare(pager, "count", 21, 5000)
            verify(!error.visible)
        }

        function test_loadsPagesAsTheUserScrolls() {
            pager.showCatalog("movies")
            tryCompare(pager, "count", 21, 5000)
            verify(pager.hasMore)
            const view = grid.children[0]
            // Scrolling to the end asks for page 2; its empty successor ends paging.
            // The list's height settles as cards are laid out, so keep going to its end until the page comes.
            const toEnd = () => { view.contentY = Math.max(0, view.contentHeight - view.height) }
            const dir = fixture.screenshotDir()
            if (dir !== "") {
                // While page 2 is on its way the footer shows its progress indicator.
                toEnd()
                wait(300)
                toEnd()
                grabImage(root).save(dir + "/paginated-grid-footer.png")
            }
            tryVerify(() => { toEnd(); return pager.count === 42 }, 5000)
            tryVerify(() => { toEnd(); return !pager.hasMore }, 5000)
            compare(pager.count, 42)
            // Posters of the visible cards arrive.
            view.contentY = 0
            tryVerify(() => fixture.imageRequests() >= 6, 5000)
            // For a look at the result: LUMORA_SCREENSHOT_DIR keeps a picture of the grid.
            if (dir !== "") {
                wait(1000)
                root.grabToImage(function(result) { result.saveToFile(dir + "/paginated-grid.png") })
                wait(300)
            }
        }
    }
}
