import QtQuick
import QtQuick.Controls
import QtTest
import Lumora

Item {
    id: root
    width: 1920
    height: 400
    // As the window does.
    LayoutMirroring.enabled: L10n.rtl
    LayoutMirroring.childrenInherit: true

    Component {
        id: rail
        ContentRailView { width: root.width; title: "Rail" }
    }
    // A page that scrolls down, with a long rail near its top.
    Component {
        id: page
        Flickable {
            width: root.width
            height: root.height
            contentHeight: 3000
            property alias rail: pageRail
            ContentRailView { id: pageRail; y: 20; width: root.width; title: "Rail" }
        }
    }

    // A rail far down a page, out of view until the page scrolls.
    Component {
        id: deepPage
        Flickable {
            width: root.width
            height: root.height
            contentHeight: 3000
            property alias rail: deepRail
            ContentRailView { id: deepRail; y: 1200; width: root.width; title: "Rail" }
        }
    }
    Component {
        id: grid
        MediaGrid { width: 700; height: root.height }
    }
    // A form far down a page: a field and a button a screen reader or Tab may focus.
    Component {
        id: formPage
        Flickable {
            id: form
            width: root.width
            height: root.height
            contentHeight: 3000
            property bool follow: false
            property alias field: deepField
            property alias button: deepButton
            KeyboardNav.followFocus: follow
            TextField { id: deepField; y: 2000; width: 300 }
            FilledButton { id: deepButton; y: 2600; text: "Send" }
        }
    }

    property int watchedId: 2

    TestCase {
        name: "Rails"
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
        function items(n) {
            const list = []
            for (let i = 0; i < n; ++i)
                list.push(fixture.mediaItem('{"id":' + (i + 1) + ',"title":"T' + i + '"}'))
            return list
        }
        // The horizontal span of the rail's cards in the row's coordinates.
        function cardSpan(view) {
            const list = findChild(view, "railList")
            let left = Infinity, right = -Infinity
            for (let i = 0; i < list.count; ++i) {
                const card = list.itemAtIndex(i)
                verify(card !== null)
                const p = card.mapToItem(view, 0, 0)
                left = Math.min(left, p.x)
                right = Math.max(right, p.x + card.width)
            }
            return { left: left, right: right }
        }

        function cleanup() {
            L10n.setLanguage("en")
        }

        function test_shortRailStartsAtTheReadingStart_data() {
            return [
                { tag: "rtl, 3 cards", language: "fa", count: 3 },
                { tag: "ltr, 3 cards", language: "en", count: 3 },
                { tag: "rtl, 1 card", language: "fa", count: 1 }
            ]
        }
        function test_shortRailStartsAtTheReadingStart(data) {
            L10n.setLanguage(data.language)
            const view = createTemporaryObject(rail, root, { items: items(data.count) })
            waitForRendering(view)
            // The first title is read first: rightmost in Persian.
            const list = findChild(view, "railList")
            if (data.count > 1) {
                const first = list.itemAtIndex(0).mapToItem(view, 0, 0).x
                const second = list.itemAtIndex(1).mapToItem(view, 0, 0).x
                compare(first > second, data.language === "fa")
            }
            const check = () => {
                const span = cardSpan(view)
                if (data.language === "fa") {
                    fuzzyCompare(span.right, root.width - 16, 1)
                    verify(span.left > root.width / 2)
                } else {
                    fuzzyCompare(span.left, 16, 1)
                    verify(span.right < root.width / 2)
                }
            }
            check()
            // A row that fits stays where it is under the mouse wheel, either way.
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
            mouseWheel(list, list.width / 2, list.height / 2, 0, 120)
            waitForRendering(view)
            check()
        }

        // The mouse wheel over a rail scrolls the page; Shift with the wheel, or a sideways wheel, scrolls the rail.
        function test_wheelOverARailScrollsThePage() {
            L10n.setLanguage("en")
            const flick = createTemporaryObject(page, root, {})
            flick.rail.items = items(30)
            waitForRendering(flick)
            const list = findChild(flick.rail, "railList")
            const railStart = list.contentX
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
            tryVerify(() => flick.contentY > 0)
            compare(list.contentX, railStart)

            const pageAt = flick.contentY
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120, Qt.NoButton, Qt.ShiftModifier)
            tryVerify(() => list.contentX > railStart)
            compare(flick.contentY, pageAt)

            const before = list.contentX
            mouseWheel(list, list.width / 2, list.height / 2, -120, 0)
            tryVerify(() => list.contentX > before)
            compare(flick.contentY, pageAt)
        }

        function test_longRailFillsTheRowAndScrolls() {
            L10n.setLanguage("fa")
            const view = createTemporaryObject(rail, root, { items: items(30) })
            waitForRendering(view)
            const list = findChild(view, "railList")
            compare(list.width, root.width)
            // The first card is at the right edge; the rest continue to the left, past the window.
            const first = list.itemAtIndex(0).mapToItem(view, 0, 0)
            fuzzyCompare(first.x + 130, root.width - 16, 1)
            verify(list.contentWidth > list.width)
        }
    
        // The rail shows the watched eye from what the page tells it, and follows when that changes.
        function test_watchedEyesComeFromThePage() {
            root.watchedId = 2
            const view = createTemporaryObject(rail, root, { items: items(3),
                                                             isWatched: (title) => title.id === root.watchedId })
            waitForRendering(view)
            const list = findChild(view, "railList")
            const eye = (i) => findChild(list.itemAtIndex(i), "watchedEye").visible
            verify(!eye(0) && eye(1) && !eye(2))
            root.watchedId = 3
            verify(!eye(1) && eye(2))
        }

        function inView(item, view) {
            const p = item.mapToItem(view, 0, 0)
            return p.x >= 0 && p.y >= 0 && p.x + item.width <= view.width && p.y + item.height <= view.height
        }
        function focusedIndex(list) {
            for (let i = 0; i < list.count; ++i) {
                const card = list.itemAtIndex(i)
                if (card && card.activeFocus)
                    return i
            }
            return -1
        }

        // Posters take focus; the arrow that points along the reading direction walks the rail, and the page and
        // the rail both scroll to keep the focused poster in view.
        function test_keyboardWalksARailInView_data() {
            return [ { tag: "ltr", language: "en", forward: Qt.Key_Right },
                     { tag: "rtl", language: "fa", forward: Qt.Key_Left } ]
        }
        function test_keyboardWalksARailInView(data) {
            L10n.setLanguage(data.language)
            const flick = createTemporaryObject(deepPage, root, {})
            flick.rail.items = items(30)
            waitForRendering(flick)
            const list = findChild(flick.rail, "railList")
            const first = list.itemAtIndex(0)
            verify(first.activeFocusOnTab)
            compare(first.Accessible.name, "T0")
            first.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => inView(first, flick))
            for (let i = 1; i <= 14; ++i) {
                keyClick(data.forward)
                compare(focusedIndex(list), i)
                const card = list.itemAtIndex(i)
                tryVerify(() => inView(card, flick), 2000, "card " + i + " in view")
            }
            // Backwards, and at the start the key is not taken.
            for (let i = 13; i >= 0; --i)
                keyClick(data.forward === Qt.Key_Right ? Qt.Key_Left : Qt.Key_Right)
            compare(focusedIndex(list), 0)
            tryVerify(() => inView(list.itemAtIndex(0), flick))
        }

        // Anything focused from the keyboard comes into view where the window follows focus; nothing moves otherwise.
        function test_focusBringsFieldsIntoView_data() {
            return [ { tag: "following", follow: true }, { tag: "not following", follow: false } ]
        }
        function test_focusBringsFieldsIntoView(data) {
            const flick = createTemporaryObject(formPage, root, { follow: data.follow })
            waitForRendering(flick)
            flick.field.forceActiveFocus(Qt.TabFocusReason)
            verify(flick.field.activeFocus)
            if (data.follow) {
                tryVerify(() => inView(flick.field, flick), 2000, "the field in view")
                flick.button.forceActiveFocus(Qt.TabFocusReason)
                tryVerify(() => inView(flick.button, flick), 2000, "the button in view")
            } else {
                wait(50)
                compare(flick.contentY, 0)
            }
        }

        // In a grid, up and down move a row, sideways a cell; the grid scrolls along.
        function test_keyboardWalksAGrid() {
            L10n.setLanguage("fa")
            const view = createTemporaryObject(grid, root, { items: items(40) })
            waitForRendering(view)
            const cells = findChild(view, "mediaGrid")
            const columns = view.columns
            verify(columns >= 3)
            cells.itemAtIndex(0).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            compare(focusedIndex(cells), columns)
            keyClick(Qt.Key_Left)
            compare(focusedIndex(cells), columns + 1)
            keyClick(Qt.Key_Up)
            compare(focusedIndex(cells), 1)
            for (let row = 1; row <= 6; ++row) {
                keyClick(Qt.Key_Down)
                const index = 1 + row * columns
                compare(focusedIndex(cells), index)
                tryVerify(() => inView(cells.itemAtIndex(index), cells), 2000, "cell " + index + " in view")
            }
        }
    }
}
