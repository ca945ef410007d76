import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/shell"

// The update dialog in a real window against the loopback service: when it shows, what closes it, what its buttons
// do, and how it looks in both directions.
Item {
    id: root
    width: 900
    height: 700
    LayoutMirroring.enabled: L10n.rtl
    LayoutMirroring.childrenInherit: true

    // The window's Back, as Main.qml has it: a dialog that cannot be dismissed must keep it from the pages.
    property int backs: 0
    Shortcut {
        sequences: ["Esc", "Alt+Left", StandardKey.Back]
        onActivated: root.backs++
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
        AppText {
            anchors.centerIn: parent
            text: "Lumora"
            font.pixelSize: 48
        }
    }
    Component {
        id: dialogComponent
        UpdateDialog { }
    }
    // A window of its own, mirrored as the program's window is, for the screenshots.
    Component {
        id: windowComponent
        ApplicationWindow {
            property alias dialog: shownDialog
            width: 900
            height: 700
            visible: true
            color: AppTheme.palette.background
            LayoutMirroring.enabled: L10n.rtl
            LayoutMirroring.childrenInherit: true
            AppText {
                anchors.centerIn: parent
                text: "Lumora"
                font.pixelSize: 48
            }
            UpdateDialog {
                id: shownDialog
            }
        }
    }

    TestCase {
        name: "Update"
        when: windowShown

        readonly property string offer: '{"latest_version":"2.1.0","changelog":"Smoother playback and a few fixes.",'
                                        + '"links":{"windows":"https://dl.example/win","linux":"https://dl.example/linux"}}'
        readonly property string forcedNoLink: '{"latest_version":"2.1.0","force_update":true,"links":{"windows":"https://dl.example/win"}}'
        readonly property string forcedWithLink: '{"latest_version":"2.1.0","force_update":true,"changelog":"Security fixes.",'
                                                 + '"links":{"linux":"https://dl.example/linux"}}'

        function findChild(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function show(body) {
            fixture.answerOnce("GET", "/api/v1/app/version", 200, body)
            const dialog = createTemporaryObject(dialogComponent, root)
            dialog.check.start()
            tryVerify(() => dialog.opened)
            return dialog
        }
        function button(dialog, name) {
            return findChild(dialog.contentItem, name)
        }
        function init() {
            fixture.forgetOpenedLinks()
            root.backs = 0
            L10n.setLanguage("en")
        }
        function cleanup() {
            L10n.setLanguage("en")
        }

        function test_noDialogForTheRunningVersion() {
            const asked = fixture.requestsTo("/api/v1/app/version")
            const dialog = createTemporaryObject(dialogComponent, root)
            dialog.check.start()
            tryVerify(() => fixture.requestsTo("/api/v1/app/version") === asked + 1)
            wait(100)
            verify(!dialog.visible)
        }

        function test_offerAndItsTexts() {
            const dialog = show(offer)
            compare(findChild(dialog.contentItem, "updateMessage").text,
                    "Version 2.1.0 is available with the latest features and fixes.")
            const changelog = findChild(dialog.contentItem, "updateChangelog")
            verify(changelog.visible)
            compare(changelog.text, "Smoother playback and a few fixes.")
            compare(changelog.textFormat, Text.PlainText)
            verify(button(dialog, "laterButton").visible)
            verify(button(dialog, "updateNowButton").enabled)
            // "Later" closes it.
            mouseClick(button(dialog, "laterButton"))
            tryVerify(() => !dialog.visible)
            verify(!dialog.check.shown)
            compare(fixture.openedLinks(), [])
        }

        // A dialog that may be dismissed goes with Escape or a click outside it; Back stays with the dialog.
        function test_dismissed_data() {
            return [ { tag: "escape" }, { tag: "outside" } ]
        }
        function test_dismissed(data) {
            const dialog = show(offer)
            if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 10, 10)
            tryVerify(() => !dialog.visible)
            verify(!dialog.check.shown)
            compare(root.backs, 0)
        }

        // Forced and without this platform's page: nothing closes it and its only button does nothing.
        function test_forcedCannotBeDismissed() {
            const dialog = show(forcedNoLink)
            verify(!button(dialog, "laterButton").visible)
            const now = button(dialog, "updateNowButton")
            verify(!now.enabled)
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            mouseClick(root, 10, 10)
            mouseClick(root, root.width - 10, root.height - 10)
            mouseClick(now)
            wait(200)
            verify(dialog.opened)
            verify(dialog.check.shown)
            compare(root.backs, 0)
            compare(fixture.openedLinks(), [])
        }

        function test_updateNow_data() {
            return [
                { tag: "offer", body: offer, stays: false },
                { tag: "forced", body: forcedWithLink, stays: true }
            ]
        }
        function test_updateNow(data) {
            const dialog = show(data.body)
            mouseClick(button(dialog, "updateNowButton"))
            compare(fixture.openedLinks(), ["https://dl.example/linux"])
            wait(200)
            compare(dialog.visible, data.stays)
            compare(dialog.check.shown, data.stays)
        }

        // For people to look at: both directions, forced and not.
        function test_screenshots_data() {
            return [
                { tag: "update-en", language: "en", body: offer },
                { tag: "update-en-forced", language: "en", body: forcedNoLink },
                { tag: "update-fa", language: "fa", body: offer },
                { tag: "update-fa-forced", language: "fa", body: forcedWithLink }
            ]
        }
        function test_screenshots(data) {
            L10n.setLanguage(data.language)
            fixture.answerOnce("GET", "/api/v1/app/version", 200, data.body)
            const window = createTemporaryObject(windowComponent, root)
            const dialog = window.dialog
            dialog.check.start()
            tryVerify(() => dialog.opened && dialog.opacity === 1)
            waitForRendering(window.contentItem)
            // Persian lays the dialog out from the right: the title's icon sits right of its text.
            const icon = findChild(dialog.contentItem, "updateIcon")
            const message = findChild(dialog.contentItem, "updateMessage")
            compare(icon.mapToItem(null, 0, 0).x > message.mapToItem(null, message.width / 2, 0).x, data.language === "fa")
            const shot = grabImage(window.contentItem)
            // The dialog's red button is drawn in the middle of the window, on either side; without a link it is
            // faded, and only the icon stays red.
            let red = 0
            for (let x = 0; x < 900; x += 2)
                for (let y = 700 / 3; y < 700 * 2 / 3; y += 2)
                    red += shot.pixel(x, y) === Qt.rgba(0xE5 / 255, 0x09 / 255, 0x14 / 255, 1) ? 1 : 0
            verify(dialog.check.hasLink ? red > 300 : red < 100, "red pixels: " + red)
            if (fixture.screenshotDir() !== "")
                shot.save(fixture.screenshotDir() + "/" + data.tag + ".png")
        }
    }
}
