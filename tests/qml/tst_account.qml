import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/account"

// The account tab as a visitor sees it, and its preference sheets and the cache dialog.
Item {
    id: root
    width: 900
    height: 700

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: AccountScreen { id: account }
    }
    FloatingMessage {
        id: messages
        duration: 60000
    }
    // A window too low for a tall sheet.
    Item {
        id: lowArea
        width: 500
        height: 260
    }
    Component {
        id: tallSheet
        BottomSheet {
            title: "Tall"
            Repeater {
                model: 8
                delegate: SheetRow {
                    required property int index
                    objectName: "row" + index
                    text: "Row " + index
                }
            }
        }
    }

    TestCase {
        name: "Account"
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

        function init() {
            if (AuthProvider.isAuthenticated) {
                AuthProvider.signOut()
                tryVerify(() => !AuthProvider.isAuthenticated)
            }
            nav.pop(null, StackView.Immediate)
        }

        // Signed in, the titles saved for later have their own row, which opens each one.
        function test_watchlistIsShown() {
            fixture.answerOnce("GET", "/api/v1/me/watchlist", 200,
                               '{"data":[{"id":77,"type":"movie","title":"Saved for later","slug":"saved"}]}')
            fixture.signIn("reader@example.com")
            tryVerify(() => AuthProvider.isAuthenticated)
            fixture.loadLibrary()
            tryVerify(() => LibraryProvider.loaded)
            const section = findChild(account, "watchlistSection")
            verify(section !== null)
            tryVerify(() => section.visible)
            const card = findChild(section, "libraryCard")
            verify(card !== null)
            compare(card.item.title, "Saved for later")
            fixture.clearLibrary()
        }

        // A visitor is invited to sign in or register, each opening its page on top.
        function test_guestOpensSignInAndRegistration_data() {
            return [
                { tag: "sign in", button: "guestSignIn", page: "loginScreen" },
                { tag: "sign up", button: "guestSignUp", page: "registerScreen" }
            ]
        }
        function test_guestOpensSignInAndRegistration(data) {
            tryVerify(() => findChild(account, "guestView") !== null)
            mouseClick(findChild(account, data.button))
            tryVerify(() => nav.depth === 2 && !nav.busy)
            compare(nav.currentItem.objectName, data.page)
        }

        // The current choice carries the check; a choice applies and closes the sheet.
        function test_appearanceSheet() {
            const before = ThemeProvider.modeName
            mouseClick(findChild(account, "appearanceButton"))
            const sheet = account.appearanceSheet
            tryVerify(() => sheet.opened)
            const light = findChild(sheet.contentItem, "theme_light_mode")
            mouseClick(light)
            tryVerify(() => !sheet.visible)
            compare(ThemeProvider.modeName, "light")
            verify(!AppTheme.isDark)
            ThemeProvider.choose(before)
        }

        // Choosing the language already in use closes the sheet and changes nothing; another one switches.
        function test_languageSheet() {
            compare(L10n.language, "en")
            account.showLanguage()
            const sheet = account.languageSheet
            tryVerify(() => sheet.opened)
            const english = findChild(sheet.contentItem, "language_en")
            verify(english.current)
            mouseClick(english)
            tryVerify(() => !sheet.visible)
            compare(L10n.language, "en")

            account.showLanguage()
            tryVerify(() => sheet.opened)
            mouseClick(findChild(sheet.contentItem, "language_tr"))
            tryVerify(() => !sheet.visible)
            compare(L10n.language, "tr")
            L10n.setLanguage("en")
        }

        // The player's preferences: the media controls' switch and the hardware decoding choice apply at once and
        // leave the sheet open.
        function test_playbackSheet() {
            PlaybackPreferences.mediaControls = true
            PlaybackPreferences.hardwareDecoding = "auto"
            mouseClick(findChild(account, "playbackButton"))
            const sheet = account.playbackSheet
            tryVerify(() => sheet.opened)
            const toggle = findChild(sheet.contentItem, "mediaControlsSwitch")
            verify(toggle.checked)
            // Everything can be reached: the sheet's top stays in the window, and the last choice comes into it, by
            // scrolling the rows when the window is too low for all of them.
            wait(300)
            verify(sheet.y >= 0)
            const rows = findChild(sheet.contentItem, "sheetRows")
            const last = findChild(sheet.contentItem, "subtitleLanguage_tr")
            if (rows.interactive)
                rows.contentY = rows.contentHeight - rows.height
            verify(last.mapToItem(root, 0, last.height).y <= root.height + 0.5,
                   "the last row is out of reach: " + last.mapToItem(root, 0, last.height).y)
            if (fixture.screenshotDir() !== "")
                grabImage(root).save(fixture.screenshotDir() + "/account-playback.png")
            rows.contentY = 0
            compare(fixture.accessibleName(toggle), "Desktop media controls")
            mouseClick(toggle)
            verify(!PlaybackPreferences.mediaControls)
            verify(!toggle.checked)
            mouseClick(toggle)
            verify(PlaybackPreferences.mediaControls)
            verify(toggle.checked)
            // A screen reader turns it off: once.
            verify(fixture.pressAccessibly(toggle))
            verify(!PlaybackPreferences.mediaControls)
            verify(!toggle.checked)
            const auto = findChild(sheet.contentItem, "hardwareDecoding_auto")
            const off = findChild(sheet.contentItem, "hardwareDecoding_off")
            verify(auto.current)
            verify(!off.current)
            mouseClick(off)
            compare(PlaybackPreferences.hardwareDecoding, "off")
            verify(off.current)
            verify(sheet.opened)
            // And back on.
            verify(fixture.pressAccessibly(toggle))
            verify(PlaybackPreferences.mediaControls)
            verify(toggle.checked)
            mouseClick(auto)
            compare(PlaybackPreferences.hardwareDecoding, "auto")
            // The subtitle language for titles given no choice: none until one is picked.
            PlaybackPreferences.subtitleLanguage = ""
            verify(findChild(sheet.contentItem, "subtitleLanguage_none").current)
            verify(fixture.pressAccessibly(findChild(sheet.contentItem, "subtitleLanguage_fa")))
            compare(PlaybackPreferences.subtitleLanguage, "fa")
            verify(findChild(sheet.contentItem, "subtitleLanguage_fa").current)
            verify(!findChild(sheet.contentItem, "subtitleLanguage_none").current)
            verify(fixture.pressAccessibly(findChild(sheet.contentItem, "subtitleLanguage_none")))
            compare(PlaybackPreferences.subtitleLanguage, "")
            verify(sheet.opened)
            sheet.close()
            tryVerify(() => !sheet.visible)
        }

        // Rows that do not fit scroll under the title; the sheet's top stays in the window, and a row reached by
        // the keyboard comes into view.
        function test_tallSheetScrollsInALowWindow() {
            const sheet = createTemporaryObject(tallSheet, root, { parent: lowArea })
            sheet.open()
            tryVerify(() => sheet.opened)
            verify(sheet.y >= 0)
            verify(sheet.height <= lowArea.height + 0.5, "sheet " + sheet.height + " in " + lowArea.height)
            const rows = findChild(sheet.contentItem, "sheetRows")
            verify(rows.interactive)
            const last = findChild(sheet.contentItem, "row7")
            verify(last.mapToItem(lowArea, 0, last.height).y > lowArea.height)
            last.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => last.mapToItem(lowArea, 0, last.height).y <= lowArea.height + 0.5)
            verify(last.mapToItem(lowArea, 0, 0).y >= 0)
            sheet.close()
        }

        // Clearing the caches asks first; confirming reports success in the green message.
        function test_clearCacheAsksThenReports() {
            const dialog = account.clearCacheDialog
            dialog.open()
            tryVerify(() => dialog.opened)
            mouseClick(findChild(dialog.contentItem, "cancelButton"))
            tryVerify(() => !dialog.visible)
            wait(100)
            verify(messages.text !== "Cache cleared")

            dialog.open()
            tryVerify(() => dialog.opened)
            mouseClick(findChild(dialog.contentItem, "confirmButton"))
            tryCompare(messages, "text", "Cache cleared")
            compare(Messages.background, Qt.color("#2E7D32"))
        }
    }
}
