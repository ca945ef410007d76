import QtQuick
import QtQuick.Controls
import QtTest
import Lumora

Item {
    id: root
    width: 1000
    height: 700

    MainShell {
        id: shell
        anchors.fill: parent
    }
    // A navigator of its own, as the window has.
    StackView {
        id: nav
        anchors.fill: parent
        initialItem: Item {}
        visible: depth > 1
        function pushPage(page, properties) { return nav.push(page, properties || {}) }
        function popPage() { return nav.depth > 1 ? nav.pop() : null }
        Component.onCompleted: Navigator.attach(nav)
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

        function test_bannerPlayOpensThePlayer() {
            const home = findChild(shell, "homeScreen")
            home.play("http://127.0.0.1:9/featured.mp4", "Featured")
            tryCompare(nav, "depth", 2)
            const player = nav.currentItem
            compare(player.source, "http://127.0.0.1:9/featured.mp4")
            compare(player.title, "Featured")
            compare(player.startPosition, 0)
            verify(!player.hasNext)
            // Nothing listens on port 9: the page ends on its error view.
            tryVerify(() => player.session.hasError, 15000)
            nav.pop(null, StackView.Immediate)
            compare(nav.depth, 1)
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
