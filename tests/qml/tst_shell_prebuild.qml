import QtQuick
import QtTest
import Lumora
import "qrc:/Lumora/screens/shell"

// A shell of its own: the browse tabs are built, with their lists, in the background once the home is shown, so
// their first visit finds them ready and keeps the same page.
Item {
    id: root
    width: 1000
    height: 700

    MainShell {
        id: shell
        anchors.fill: parent
    }

    TestCase {
        name: "ShellPrebuild"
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

        function test_browseTabsAreReadyBeforeTheirFirstVisit() {
            compare(shell.index, 0)
            tryVerify(() => HomeProvider.ready, 10000)
            tryVerify(() => findChild(shell, "categoriesScreen") !== null && findChild(shell, "genresScreen") !== null,
                      10000)
            compare(shell.index, 0)
            tryVerify(() => BrowseProvider.status.loaded, 10000)
            const categories = findChild(shell, "categoriesScreen")
            verify(!categories.visible)
            shell.index = 1
            compare(findChild(shell, "categoriesScreen"), categories)
            verify(categories.visible)
            verify(findChild(categories, "categoryList").visible)
            shell.index = 0
        }
    }
}
