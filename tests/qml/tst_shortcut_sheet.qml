import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import Lumora.Player
import "qrc:/Lumora/screens/shell"

Item {
    id: root
    width: 900
    height: 700
    LayoutMirroring.enabled: L10n.rtl
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }
    // The sheet and the window's keys, as Main.qml has them.
    ShortcutSheet {
        id: sheet
    }
    property int backs: 0
    ShellShortcuts {
        sheet: sheet
        onBack: root.backs++
    }
    SignalSpy {
        id: closedSpy
        target: sheet
        signalName: "closed"
    }

    TestCase {
        name: "ShortcutSheet"
        when: windowShown

        function findAll(item, pred, out) {
            if (pred(item))
                out.push(item)
            const kids = item.children || []
            let contentIsChild = false
            for (let i = 0; i < kids.length; ++i) {
                contentIsChild = contentIsChild || kids[i] === item.contentItem
                findAll(kids[i], pred, out)
            }
            if (item.contentItem && !contentIsChild && item !== item.contentItem)
                findAll(item.contentItem, pred, out)
            return out
        }
        // Every text the open sheet draws.
        function texts() {
            return findAll(sheet.contentItem, (i) => i.text !== undefined && i.visible && typeof i.text === "string"
                                                     && i.text !== "", []).map((i) => i.text)
        }
        function keyCaps() {
            return findAll(sheet.contentItem, (i) => i.radius === 6 && i.text !== undefined, []).map((i) => i.text)
        }

        function init() {
            L10n.setLanguage("en")
            if (sheet.opened)
                sheet.close()
            tryVerify(() => !sheet.visible)
            closedSpy.clear()
            root.backs = 0
        }
        function cleanupTestCase() {
            L10n.setLanguage("fa")
        }

        // "?" and F1 open it, Escape closes it without going back; the same keys close it again.
        function test_opensOnItsKeysAndClosesOnEscape_data() {
            return [
                { tag: "question mark", open: () => keyClick("?") },
                { tag: "F1", open: () => keyClick(Qt.Key_F1) }
            ]
        }
        function test_opensOnItsKeysAndClosesOnEscape(data) {
            data.open()
            tryVerify(() => sheet.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            compare(closedSpy.count, 1)
            compare(root.backs, 0)
            data.open()
            tryVerify(() => sheet.opened)
            data.open()
            tryVerify(() => !sheet.visible)
        }

        // Every key the shell's handlers bind and every key of the player's table is on the sheet, by its label and
        // its name; no player action is left without a text of its own.
        function test_listsEveryKeyOfEveryHandler() {
            keyClick(Qt.Key_F1)
            tryVerify(() => sheet.opened)
            const shown = texts()
            const caps = keyCaps()
            verify(ShellKeys.entries.length >= 5)
            for (const e of ShellKeys.entries) {
                verify(shown.indexOf(qsTr(e.label)) >= 0, e.label)
                verify(e.sequences.length > 0, e.action)
                for (const s of e.sequences)
                    for (const name of ShellKeys.keyNames(s))
                        verify(caps.indexOf(name) >= 0, s + " → " + name)
            }
            for (const action of ["back", "search", "refresh", "fullScreen", "shortcuts"])
                verify(ShellKeys.sequences(action).length > 0, action)
            compare(ShellKeys.sequences("shortcuts"), ["?", "F1"])
            compare(ShellKeys.sequences("fullScreen"), ["F11"])

            verify(LuPlayerKeys.bindings.length >= 8)
            for (const b of LuPlayerKeys.bindings) {
                verify(sheet.playerLabels[b.action] !== undefined, "no text for the player's " + b.action)
                const label = qsTr(sheet.playerLabels[b.action])
                verify(label !== sheet.playerLabels[b.action], b.action)
                verify(shown.indexOf(label) >= 0, label)
                for (const k of b.keys)
                    for (const name of ShellKeys.keyCodeNames(k))
                        verify(caps.indexOf(name) >= 0, k + " → " + name)
            }
            // The play key, as a person reads it.
            verify(caps.indexOf("Space") >= 0)
        }

        // In Persian the sheet reads right to left, with Persian names and digits.
        function test_persianIsMirroredWithPersianNames() {
            L10n.setLanguage("fa")
            keyClick(Qt.Key_F1)
            tryVerify(() => sheet.opened)
            // Laid out once it has opened.
            tryVerify(() => keyCaps().indexOf("F۱۱") >= 0)
            verify(keyCaps().indexOf("فاصله") >= 0)
            verify(texts().indexOf("میان‌برهای صفحه‌کلید") >= 0)
            // The first label of a row sits at the right edge, its keys to its left.
            const title = findAll(sheet.contentItem, (i) => i.text === "میان‌برهای صفحه‌کلید", [])[0]
            const close = findAll(sheet.contentItem, (i) => i.objectName === "shortcutSheetClose", [])[0]
            tryVerify(() => close.mapToItem(null, 0, 0).x < title.mapToItem(null, 0, 0).x)
            wait(300)
            const dir = fixture.screenshotDir()
            if (dir !== "")
                grabImage(root).save(dir + "/shortcut-sheet-fa.png")
            L10n.setLanguage("en")
            tryVerify(() => keyCaps().indexOf("F11") >= 0)
            if (dir !== "") {
                wait(100)
                grabImage(root).save(dir + "/shortcut-sheet-en.png")
            }
        }
    }
}
