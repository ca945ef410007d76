import QtQuick
import QtQuick.Controls
import QtTest
import Lumora

// The notifications page and the bell's badge, in a real window against the loopback service.
Item {
    id: root
    width: 900
    height: 800

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }
    Component {
        id: barComponent
        TopBar { width: 600 }
    }

    TestCase {
        name: "Notifications"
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
        function openPage() {
            Navigator.open("notifications", {})
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            tryVerify(() => !NotificationProvider.status.loading && !NotificationProvider.status.refreshing && findAll(page, "notificationTile", []).length === 3)
            return page
        }
        function cleanup() {
            nav.pop(null, StackView.Immediate)
        }

        // Nothing at 0, the number below 10, "9+" from 10 on.
        function test_badge_data() {
            return [{ tag: "none", unread: 0, shown: false, text: "" },
                    { tag: "five", unread: 5, shown: true, text: "5" },
                    { tag: "nine", unread: 9, shown: true, text: "9" },
                    { tag: "twelve", unread: 12, shown: true, text: "9+" }]
        }
        function test_badge(data) {
            const bar = createTemporaryObject(barComponent, root, { unread: data.unread })
            const badge = first(bar, "unreadBadge")
            compare(badge.visible, data.shown)
            if (data.shown)
                compare(badge.children[0].text, data.text)
        }

        // Unread entries outlined in red with a dot; a film mark and a chevron only where a title opens.
        function test_1_tiles() {
            const page = openPage()
            const tiles = findAll(page, "notificationTile", [])
            compare(NotificationProvider.unread, 2)
            compare(tiles[0].border.color, Qt.color("#E50914"))
            compare(tiles[2].border.color, AppTheme.palette.divider)
            verify(first(tiles[0], "unreadDot").visible)
            verify(!first(tiles[2], "unreadDot").visible)
            compare(first(tiles[0], "notificationIcon").name, "movie")
            compare(first(tiles[1], "notificationIcon").name, "notifications")
            verify(first(tiles[0], "notificationChevron").visible)
            verify(!first(tiles[1], "notificationChevron").visible)
            // An empty slug is no target.
            verify(!first(tiles[2], "notificationChevron").visible)
            // Service text stays text, and long text wraps inside the tile.
            const body = first(tiles[1], "notificationBody")
            compare(body.textFormat, Text.PlainText)
            verify(body.lineCount > 1)
            verify(body.width <= tiles[1].width)
            if (fixture.screenshotDir() !== "")
                grabImage(page).save(fixture.screenshotDir() + "/notifications.png")
        }

        // A tap marks the entry read before the service answers; the unread count and badge follow.
        function test_2_tapMarksRead() {
            const page = openPage()
            const before = fixture.requestsTo("/api/v1/me/notifications/2/read")
            const tile = findAll(page, "notificationTile", [])[1]
            mouseClick(tile)
            compare(tile.border.color, AppTheme.palette.divider)
            verify(!first(tile, "unreadDot").visible)
            compare(NotificationProvider.unread, 1)
            tryVerify(() => fixture.requestsTo("/api/v1/me/notifications/2/read") === before + 1)
            // A title the service cannot find opens nothing.
            mouseClick(findAll(page, "notificationTile", [])[0])
            wait(300)
            compare(nav.depth, 2)
        }

        function test_3_markAll() {
            const page = openPage()
            const before = fixture.requestsTo("/api/v1/me/notifications/read-all")
            mouseClick(first(page, "markAllRead"))
            compare(NotificationProvider.unread, 0)
            for (const tile of findAll(page, "notificationTile", []))
                compare(tile.border.color, AppTheme.palette.divider)
            tryVerify(() => fixture.requestsTo("/api/v1/me/notifications/read-all") === before + 1)
        }

        function test_4_empty() {
            fixture.answerOnce("GET", "/api/v1/me/notifications", 200, "{\"data\":[],\"unread\":0}")
            Navigator.open("notifications", {})
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            tryVerify(() => first(page, "statusEmpty").visible)
            compare(findAll(page, "notificationTile", []).length, 0)
        }

        // A refresh that fails keeps the list, with the reason and a retry on a line over it: the retry is pressed,
        // not the tile under it (the page is narrow, so the first tile spans the line).
        function test_6_failedRefreshKeepsTheList() {
            root.width = 600
            const page = openPage()
            tryVerify(() => !NotificationProvider.status.refreshing)
            const shown = findAll(page, "notificationTile", []).length
            fixture.answerOnce("GET", "/api/v1/me/notifications", 500, "{}")
            NotificationProvider.reload()
            const line = first(page, "statusRefreshError")
            tryVerify(() => line.visible)
            compare(findAll(page, "notificationTile", []).length, shown)
            verify(!first(page, "statusError").visible)
            const asked = fixture.requestsTo("/api/v1/me/notifications")
            mouseClick(findAll(line, "", []).filter((i) => i.text === qsTr("common.retry"))[0])
            tryVerify(() => fixture.requestsTo("/api/v1/me/notifications") === asked + 1)
            tryVerify(() => !line.visible)
            compare(nav.depth, 2)
            root.width = 900
        }

        // A failed load is not "no notifications": the reason shows with a retry that loads them.
        function test_5_failureIsNotEmpty() {
            nav.pop(null, StackView.Immediate)
            fixture.clearNotifications()
            fixture.answerOnce("GET", "/api/v1/me/notifications", 500, "{}")
            Navigator.open("notifications", {})
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            const error = first(page, "statusError")
            tryVerify(() => error.visible)
            verify(!first(page, "statusEmpty").visible)
            mouseClick(findAll(error, "", []).filter((i) => i.text === qsTr("common.retry"))[0])
            tryVerify(() => findAll(page, "notificationTile", []).length > 0)
            verify(!error.visible)
        }
    }
}
