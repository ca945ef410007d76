import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/shell"

Item {
    id: root
    width: 1000
    height: 700

    MainShell {
        id: shell
    }
    // The shell inside a navigator of its own, as the window has it.
    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: shell
    }
    // Escape goes back, as the window has it.
    Shortcut {
        sequence: "Esc"
        onActivated: shell.handleBack()
    }
    Component {
        id: topBar
        TopBar { width: 600 }
    }

    TestCase {
        name: "Shell"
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

        // Ctrl+F and "/" reach the search field from any tab; inside the field "/" is text, and Escape clears the
        // field instead of leaving the tab.
        function test_findKeysFocusTheSearchField_data() {
            return [
                { tag: "ctrl+f", key: Qt.Key_F, modifiers: Qt.ControlModifier },
                { tag: "slash", key: Qt.Key_Slash, modifiers: Qt.NoModifier }
            ]
        }
        function test_findKeysFocusTheSearchField(data) {
            for (const from of [0, 4, 1]) {
                shell.index = from
                findChild(shell, "tab_home").forceActiveFocus()
                keyClick(data.key, data.modifiers)
                compare(shell.index, 3)
                // The search page exists from its first showing on.
                verify(findChild(shell, "searchInput").activeFocus)
            }
            const field = findChild(shell, "searchInput")
            keyClick("a")
            keyClick(Qt.Key_Slash)
            keyClick("b")
            compare(field.text, "a/b")
            keyClick(Qt.Key_Escape)
            compare(field.text, "")
            compare(shell.index, 3)
            // With nothing left to clear, Escape is "back" again.
            keyClick(Qt.Key_Escape)
            compare(shell.index, 0)
        }

        // The update check asks once, after the first frame: switching tabs does not ask again, and the running
        // version is the current one, so nothing covers the pages.
        function test_updateCheckRunsOnce() {
            tryVerify(() => fixture.requestsTo("/api/v1/app/version") === 1)
            for (const tab of [1, 2, 3, 4, 0]) {
                shell.index = tab
                waitForRendering(shell)
            }
            wait(200)
            compare(fixture.requestsTo("/api/v1/app/version"), 1)
            verify(!shell.updateDialog.visible)
        }

        // How much of an icon is painted in its tint: a filled glyph covers far more than its outline.
        function inkOf(icon) {
            const image = grabImage(root)
            const at = icon.mapToItem(root, 0, 0)
            const tint = icon.styleColor
            let ink = 0
            for (let x = Math.floor(at.x); x < at.x + icon.width; ++x) {
                for (let y = Math.floor(at.y); y < at.y + icon.height; ++y) {
                    const c = image.pixel(x, y)
                    if (Math.abs(c.r - tint.r) + Math.abs(c.g - tint.g) + Math.abs(c.b - tint.b) < 0.25)
                        ++ink
                }
            }
            return ink
        }

        // The selected tab's icon is filled, the others outlined (the grid and the magnifier are strokes in both).
        function test_tabIconsFilledOnlyWhenSelected() {
            const iconOf = (name) => findChild(findChild(shell, name), "tabIcon")
            for (const name of ["tab_home", "tab_person", "tab_theater_comedy"]) {
                const index = ["tab_home", "tab_grid_view", "tab_theater_comedy", "tab_search", "tab_person"].indexOf(name)
                shell.index = index
                waitForRendering(shell)
                const filled = inkOf(iconOf(name))
                shell.index = index === 0 ? 3 : 0
                waitForRendering(shell)
                const outlined = inkOf(iconOf(name))
                verify(outlined > 0, name + " drew nothing when not selected")
                verify(filled > outlined * 1.5, name + ": filled " + filled + " against outlined " + outlined)
            }
            shell.index = 0
        }

        // A screen reader can press every tab, and hears which one is selected.
        function test_tabsPressThroughAccessibility() {
            const names = ["tab_home", "tab_grid_view", "tab_theater_comedy", "tab_search", "tab_person"]
            for (let i = names.length - 1; i >= 0; --i) {
                const tab = findChild(shell, names[i])
                verify(fixture.accessibleName(tab) !== "", names[i])
                verify(fixture.pressAccessibly(tab), names[i])
                compare(shell.index, i)
                verify(fixture.accessibleChecked(tab))
            }
        }

        // In a short window the banner's buttons stay above the tab bar.
        function test_shortWindowKeepsTheBannerButtonsInView() {
            shell.index = 0
            tryVerify(() => HomeProvider.ready, 10000)
            const list = findChild(shell, "homeScreen")
            root.height = 540
            waitForRendering(shell)
            const play = findChild(shell, "bannerPlay")
            verify(play !== null)
            tryVerify(() => play.mapToItem(shell, 0, play.height).y <= shell.height - 64,
                      2000, "the banner's play button under the tab bar")
            root.height = 700
            waitForRendering(shell)
        }

        function test_backOnAnotherTabGoesHome() {
            shell.index = 3
            shell.handleBack()
            compare(shell.index, 0)
            verify(!shell.exitDialog.opened)
        }

        function test_backOnHomeAsksBeforeLeaving() {
            shell.index = 0
            shell.handleBack()
            tryVerify(() => shell.exitDialog.opened)
            // Staying closes the dialog and keeps the application.
            shell.exitDialog.close()
            tryVerify(() => !shell.exitDialog.visible)
            compare(shell.index, 0)
        }

        // The banner plays through the title page's path: a free title plays, a paid one asks a visitor to subscribe.
        function test_bannerPlayGoesThroughTheGate() {
            const home = findChild(shell, "homeScreen")
            home.playItem(fixture.mediaItem('{"id":501,"type":"movie","title":"Free one","is_free":true,'
                                            + '"video_url":"http://127.0.0.1:9/featured.mp4"}'))
            tryCompare(nav, "depth", 2)
            const page = nav.currentItem
            compare(page.source, "http://127.0.0.1:9/featured.mp4")
            compare(page.title, "Free one")
            compare(page.startPosition, 0)
            verify(!page.hasNext)
            verify(!page.reportsProgress)
            // Nothing listens on port 9: the page ends on its error view.
            tryVerify(() => page.player.session.hasError, 15000)
            nav.pop(null, StackView.Immediate)
            compare(nav.depth, 1)

            home.playItem(fixture.mediaItem('{"id":502,"type":"movie","title":"Paid one","is_free":false,'
                                            + '"video_url":"http://127.0.0.1:9/paid.mp4"}'))
            tryCompare(nav, "depth", 2)
            verify(nav.currentItem.source === undefined)
            compare(nav.currentItem.title, qsTr("subscription.title"))
            nav.pop(null, StackView.Immediate)
        }

        // The library's rails arriving above the feed do not push the banner out of sight.
        function test_libraryRailsKeepTheBannerInView() {
            shell.index = 0
            fixture.clearLibrary()
            const list = findChild(shell, "homeList")
            tryVerify(() => list.visible && list.count > 0, 10000)
            list.positionViewAtBeginning()
            waitForRendering(shell)
            fixture.loadLibrary()
            tryVerify(() => LibraryProvider.loaded)
            tryVerify(() => findChild(shell, "continueRail").visible)
            waitForRendering(shell)
            fuzzyCompare(list.contentY, list.originY, 1)
            fixture.clearLibrary()
        }

        // The home comes back exactly where it was left, so the next click lands where the person aims.
        function test_homeKeepsItsPlaceAcrossAPage() {
            shell.index = 0
            const list = findChild(shell, "homeList")
            tryVerify(() => list.visible && list.count > 0, 10000)
            tryVerify(() => list.contentHeight > list.height * 1.5, 10000)
            list.contentY = list.originY + 350
            const before = list.contentY
            waitForRendering(shell)
            // Open the banner's title, as a person would: its more-info button.
            const banner = findChild(shell, "featuredBanner")
            banner.moreInfo(banner.item)
            tryCompare(nav, "depth", 2)
            tryVerify(() => !nav.busy)
            tryVerify(() => !shell.visible)
            nav.pop()
            tryVerify(() => !nav.busy && shell.visible)
            waitForRendering(shell)
            compare(list.contentY, before)
        }

        // Only the application's own pages open: an address is no route, and nothing is fetched for it.
        function test_onlyRoutesOpen_data() {
            return [
                { tag: "http page", route: fixture.serviceUrl("/evil.qml") },
                { tag: "relative file", route: "../../evil.qml" },
                { tag: "resource path", route: "qrc:/Lumora/screens/tv/TvScreen.qml" },
                { tag: "empty", route: "" }
            ]
        }
        function test_onlyRoutesOpen(data) {
            const requests = fixture.requestCount()
            ignoreWarning(new RegExp("no route named"))
            verify(!Navigator.open(data.route, {}))
            compare(nav.depth, 1)
            compare(fixture.requestCount(), requests)
        }

        // Every route names a page of the module that builds.
        function test_everyRouteLoads() {
            const names = Navigator.routes()
            verify(names.indexOf("player") >= 0)
            for (const name of names) {
                const url = fixture.routePage(name)
                verify(url.startsWith("qrc:/Lumora/screens/"), url)
                const component = Qt.createComponent(url)
                compare(component.status, Component.Ready, component.errorString())
            }
            // QML's Routes object names every route of the navigator's table, and nothing else.
            compare(Routes.ids().map((id) => Routes[id]).sort(), names.slice().sort())
            compare(Routes.continueWatching, "continue_watching")
            verify(Navigator.open(Routes.continueWatching, {}))
            tryCompare(nav, "depth", 2)
            compare(nav.currentItem.objectName, "continueWatchingScreen")
            nav.pop(null, StackView.Immediate)
        }

        function test_unreadBadge_data() {
            return [
                { tag: "none", unread: 0, visible: false, text: "" },
                { tag: "nine", unread: 9, visible: true, text: "9" },
                { tag: "ten", unread: 10, visible: true, text: "9+" },
                { tag: "many", unread: 250, visible: true, text: "9+" }
            ]
        }
        function test_unreadBadge(data) {
            const bar = createTemporaryObject(topBar, root, { unread: data.unread })
            const badge = findChild(bar, "unreadBadge")
            compare(badge.visible, data.visible)
            if (data.visible)
                compare(badge.children[0].text, data.text)
        }
    }
}
