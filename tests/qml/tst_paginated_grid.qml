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
