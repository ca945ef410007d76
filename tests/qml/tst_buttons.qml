import QtQuick
import QtTest
import Lumora
import "qrc:/Lumora/screens/search"
import "qrc:/Lumora/screens/auth"
import "qrc:/Lumora/screens/account"

// Every button of our own answers Return and Enter as it answers a click, once per key.
Item {
    id: root
    width: 600
    height: 400

    Component { id: filled; FilledButton { text: "Go" } }
    Component { id: outline; OutlineButton { text: "Go" } }
    Component { id: textButton; TextButton { text: "Go" } }
    Component { id: flatIcon; FlatIconButton { icon.name: "close"; text: "Close" } }
    Component { id: roundIcon; RoundIconButton { icon.name: "close"; text: "Close" } }
    Component { id: sheetRow; SheetRow { text: "Row" } }
    Component { id: kindTabs; KindTabs { } }
    Component { id: choice; ChoiceChip { text: "Drama" } }
    Component { id: filter; FilterButton { } }
    Component { id: authButton; AuthButton { text: "Sign in"; width: 200 } }
    Component { id: switchLink; SwitchLink { question: "No account?"; answer: "Sign up" } }
    Component { id: tile; Tile { text: "Downloads"; iconName: "download" } }

    TestCase {
        name: "Buttons"
        when: windowShown

        function test_keysClick_data() {
            const all = { filled: filled, outline: outline, text: textButton, flatIcon: flatIcon,
                          roundIcon: roundIcon, sheetRow: sheetRow, choiceChip: choice, filterButton: filter,
                          authButton: authButton, switchLink: switchLink, accountTile: tile }
            const rows = []
            for (const name in all)
                for (const key of [Qt.Key_Return, Qt.Key_Enter])
                    rows.push({ tag: name + (key === Qt.Key_Return ? " return" : " enter"), component: all[name], key: key })
            return rows
        }
        function test_keysClick(data) {
            const button = createTemporaryObject(data.component, root)
            verify(button)
            const clicks = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            button.forceActiveFocus()
            verify(button.activeFocus)
            keyClick(data.key)
            compare(clicks.count, 1)
        }

        // A screen reader's press clicks each button exactly once, and each has a name to read.
        function test_screenReaderPress_data() {
            const all = { filled: filled, outline: outline, text: textButton, flatIcon: flatIcon,
                          roundIcon: roundIcon, sheetRow: sheetRow, choiceChip: choice, filterButton: filter,
                          authButton: authButton, switchLink: switchLink, accountTile: tile }
            const rows = []
            for (const name in all)
                rows.push({ tag: name, component: all[name] })
            return rows
        }
        function test_screenReaderPress(data) {
            const button = createTemporaryObject(data.component, root, { text: "Name" })
            verify(button)
            const clicks = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            verify(fixture.accessibleName(button) !== "", "no name")
            verify(fixture.pressAccessibly(button))
            compare(clicks.count, 1)
            // A disabled or hidden one (a page behind the current one) does nothing when pressed.
            button.enabled = false
            fixture.pressAccessibly(button)
            button.enabled = true
            button.visible = false
            fixture.pressAccessibly(button)
            compare(clicks.count, 1)
        }

        // A sheet's current choice reads as checked, the others not.
        function test_sheetRowSaysWhichIsCurrent() {
            const current = createTemporaryObject(sheetRow, root, { current: true })
            const other = createTemporaryObject(sheetRow, root, { current: false })
            verify(fixture.accessibleChecked(current))
            verify(!fixture.accessibleChecked(other))
            mouseClick(current)
            verify(current.checked)
        }

        // The movies and series tabs move with the keys too.
        function test_kindTabs() {
            const tabs = createTemporaryObject(kindTabs, root)
            waitForRendering(tabs)
            let series = null
            for (let i = 0; i < tabs.children.length; ++i)
                if (tabs.children[i].objectName === "seriesTab")
                    series = tabs.children[i]
            series.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(tabs.current, 1)
        }
    }
    Component {
        id: spyComponent
        SignalSpy { }
    }
}
