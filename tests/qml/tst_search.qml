import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/search"

// The search tab in a real window against the loopback service: the pause before a query applies, Escape,
// the filter sheet's working copy, the chips, and the field's own text direction.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: screen
        SearchScreen { anchors.fill: parent }
    }

    TestCase {
        name: "Search"
        when: windowShown

        function findChild(item, name) {
            if (item.objectName === name)
                return item
            const kids = item.children !== undefined ? item.children : []
            for (let i = 0; i < kids.length; ++i) {
                const found = findChild(kids[i], name)
                if (found)
                    return found
            }
            // Popups keep their content outside the item tree.
            if (item.contentItem && item.contentItem !== item && item instanceof Popup)
                return findChild(item.contentItem, name)
            return null
        }

        function open() {
            const page = createTemporaryObject(screen, root)
            tryVerify(() => page.state.genres.length === 2 && page.state.categories.length === 1, 5000)
            return page
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        function openSheet(page) {
            mouseClick(findChild(page, "filterButton"))
            tryVerify(() => page.filterSheet.opened)
            return page.filterSheet
        }

        function choose(sheet, key) {
            const chip = findChild(sheet.contentItem, "choice_" + key)
            verify(chip, key)
            mouseClick(chip)
        }

        function test_queryAppliesAfterThePauseAndEscapeClears() {
            const page = open()
            verify(findChild(page, "searchPrompt").visible)
            verify(!findChild(page, "searchResults").visible)
            page.focusField()
            const movies = fixture.requestsTo("/api/v1/movies")
            typeText("dune")
            // Nothing yet: the text applies once typing pauses.
            compare(page.state.query, "")
            compare(fixture.requestsTo("/api/v1/movies"), movies)
            tryCompare(page.state, "query", "dune")
            tryCompare(page.state, "count", 22, 5000)
            compare(fixture.requestsTo("/api/v1/movies"), movies + 1)
            verify(fixture.lastQuery("/api/v1/movies").indexOf("q=dune") >= 0)
            verify(fixture.lastQuery("/api/v1/series").indexOf("q=dune") >= 0)
            verify(findChild(page, "searchResults").visible)
            verify(findChild(page, "clearSearch").visible)

            keyClick(Qt.Key_Escape)
            compare(page.field.input.text, "")
            compare(page.state.query, "")
            verify(findChild(page, "searchPrompt").visible)
            verify(!findChild(page, "clearSearch").visible)
        }

        // The field reads in the text's own direction; the page's direction only decides for an empty field.
        function test_fieldFollowsTheTextsDirection() {
            const page = open()
            const input = page.field.input
            compare(input.LayoutMirroring.enabled, false)
            input.text = "Inception"
            compare(input.horizontalAlignment, TextInput.AlignLeft)
            input.text = "آخرین رویا"
            compare(input.horizontalAlignment, TextInput.AlignRight)
            input.text = "  ۲۰۲۴ Matrix"
            compare(input.horizontalAlignment, TextInput.AlignLeft)
        }

        // The sheet edits a copy: choices change nothing until "apply", and closing drops them.
        function test_sheetAppliesItsCopyInOneGo() {
            const page = open()
            let sheet = openSheet(page)
            verify(findChild(sheet.contentItem, "genreSection").visible)
            verify(findChild(sheet.contentItem, "categorySection").visible)
            choose(sheet, "2")
            choose(sheet, "sort_rating")
            choose(sheet, "genre_drama")
            verify(findChild(sheet.contentItem, "choice_genre_drama").selected)
            verify(!findChild(sheet.contentItem, "choice_genre_").selected)
            compare(page.state.scope, 0)
            compare(page.state.genre, undefined)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            verify(!page.state.anyFilter)

            sheet = openSheet(page)
            verify(findChild(sheet.contentItem, "choice_0").selected)
            verify(findChild(sheet.contentItem, "choice_genre_").selected)
            choose(sheet, "2")
            choose(sheet, "sort_rating")
            choose(sheet, "genre_drama")
            choose(sheet, "category_classics")
            sheet.yearStart = 2000
            const series = fixture.requestsTo("/api/v1/series")
            const movies = fixture.requestsTo("/api/v1/movies")
            mouseClick(findChild(sheet.contentItem, "applyFilters"))
            tryVerify(() => !sheet.visible)
            compare(page.state.scope, 2)
            compare(page.state.sort, "rating")
            compare(page.state.genre.slug, "drama")
            compare(page.state.category.slug, "classics")
            compare(page.state.yearStart, 2000)
            tryCompare(page.state, "count", 1, 5000)
            // One listing for the whole sheet, of series only.
            compare(fixture.requestsTo("/api/v1/series"), series + 1)
            compare(fixture.requestsTo("/api/v1/movies"), movies)
            const asked = fixture.lastQuery("/api/v1/series")
            for (const part of ["sort=rating", "genre=drama", "category=classics", "year_min=2000",
                                "year_max=" + page.state.currentYear])
                verify(asked.indexOf(part) >= 0, part + " in " + asked)
            verify(findChild(page, "filterDot").visible)

            // Reset changes the copy only; applying it clears everything.
            sheet = openSheet(page)
            mouseClick(findChild(sheet.contentItem, "resetFilters"))
            verify(findChild(sheet.contentItem, "choice_0").selected)
            compare(page.state.scope, 2)
            mouseClick(findChild(sheet.contentItem, "applyFilters"))
            tryVerify(() => !sheet.visible)
            verify(!page.state.anyFilter)
            verify(findChild(page, "searchPrompt").visible)
            verify(!findChild(page, "filterDot").visible)
        }

        function test_chipClearsItsFilterAlone_data() {
            return [
                { tag: "scope", chip: "chip_scope", left: (s) => s.scope === 0 && s.sort === "rating" && s.yearActive },
                { tag: "sort", chip: "chip_sort", left: (s) => s.sort === "" && s.scope === 2 && !!s.genre },
                { tag: "genre", chip: "chip_genre", left: (s) => !s.genre && !!s.category && s.sort === "rating" },
                { tag: "category", chip: "chip_category", left: (s) => !s.category && !!s.genre && s.yearActive },
                { tag: "years", chip: "chip_years", left: (s) => !s.yearActive && !!s.category && s.scope === 2 }
            ]
        }
        function test_chipClearsItsFilterAlone(data) {
            const page = open()
            const s = page.state
            s.apply(2, "rating", s.genres[0], s.categories[0], 2001, 2010)
            const chips = findChild(page, "filterChips")
            tryCompare(chips, "count", 5)
            compare(chips.model.map((c) => c.label), ["Series", "Highest rated", "Drama", "Classics", "2001–2010"])
            // Laid out once the row is shown.
            tryVerify(() => chips.width > 0 && findChild(chips.contentItem, data.chip) !== null)
            const chip = findChild(chips.contentItem, data.chip)
            mouseClick(findChild(chip, "chipClose"))
            verify(data.left(s))
            tryCompare(chips, "count", 4)
        }

        // The sheet opens at 80 % of the window, resizes between half and 92 % from its header, and closes when
        // dragged well below half, dropping its copy.
        function test_sheetDrag() {
            const page = open()
            const sheet = openSheet(page)
            fuzzyCompare(sheet.height, root.height * 0.8, 1)
            choose(sheet, "1")
            const header = findChild(sheet.contentItem, "sheetHeader")
            // In window coordinates: the header moves with the sheet's top.
            function drag(by) {
                const start = header.mapToItem(root, header.width / 2, 20)
                mousePress(root, start.x, start.y)
                const step = by > 0 ? 20 : -20
                for (let d = step; Math.abs(d) <= Math.abs(by); d += step)
                    mouseMove(root, start.x, start.y + d, 5, Qt.LeftButton)
                mouseRelease(root, start.x, start.y + by)
            }
            drag(-300)
            fuzzyCompare(sheet.height, root.height * 0.92, 1)
            // Down to a little under half: it settles at half.
            drag(360)
            fuzzyCompare(sheet.height, root.height * 0.5, 1)
            verify(sheet.opened)
            drag(200)
            tryVerify(() => !sheet.visible)
            compare(page.state.scope, 0)
        }
    }
}
