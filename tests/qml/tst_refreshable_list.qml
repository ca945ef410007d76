import QtQuick
import QtTest
import Lumora

Item {
    id: root
    width: 600
    height: 500

    Component {
        id: listComponent
        RefreshableList {
            width: root.width
            height: root.height
            model: 30
            delegate: Rectangle { width: 600; height: 60; color: index % 2 ? "#222" : "#333" }
        }
    }
    Component {
        id: spyComponent
        SignalSpy { signalName: "refreshRequested" }
    }

    TestCase {
        name: "RefreshableList"
        when: windowShown

        function findIndicator(list) {
            for (let i = 0; i < list.children.length; ++i)
                if (list.children[i].objectName === "refreshIndicator")
                    return list.children[i]
            return null
        }

        // F5 and Ctrl+R ask once each, and only while the list is on screen.
        function test_keysAsk() {
            const list = createTemporaryObject(listComponent, root)
            const asked = createTemporaryObject(spyComponent, root, { target: list })
            list.forceActiveFocus()
            keyClick(Qt.Key_F5)
            compare(asked.count, 1)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(asked.count, 2)
            list.visible = false
            keyClick(Qt.Key_F5)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(asked.count, 2)
        }

        // Pulled past the top and let go asks once; a short pull does not.
        function test_pullAsks() {
            const list = createTemporaryObject(listComponent, root)
            const asked = createTemporaryObject(spyComponent, root, { target: list })
            waitForRendering(list)
            mouseDrag(list, 300, 100, 0, 30, Qt.LeftButton, Qt.NoModifier, 40)
            tryVerify(() => !list.moving)
            compare(asked.count, 0)
            mousePress(list, 300, 50)
            for (let y = 60; y <= 400; y += 20)
                mouseMove(list, 300, y, 10)
            verify(list.armed)
            verify(findIndicator(list).visible)
            mouseRelease(list, 300, 400)
            compare(asked.count, 1)
            verify(!list.armed)
        }

        // The indicator shows while the page's refresh runs.
        function test_indicatorFollowsRefreshing() {
            const list = createTemporaryObject(listComponent, root)
            const indicator = findIndicator(list)
            verify(!indicator.visible)
            list.refreshing = true
            verify(indicator.visible)
            list.refreshing = false
            verify(!indicator.visible)
        }
    }
}
