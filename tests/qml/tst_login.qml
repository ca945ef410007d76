import QtQuick
import QtQuick.Controls
import QtTest
import Lumora

// The sign-in page in a real window, driven by keys and clicks against the loopback service.
Item {
    id: root
    width: 900
    height: 700

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { objectName: "base" }
    }
    FloatingMessage {
        id: messages
        duration: 60000
    }

    TestCase {
        name: "Login"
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

        function openLogin() {
            verify(Navigator.open("login"))
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            compare(page.objectName, "loginScreen")
            waitForRendering(page)
            return page
        }

        function input(page, name) {
            return findChild(page, name).input
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        function init() {
            if (AuthProvider.isAuthenticated) {
                AuthProvider.signOut()
                tryVerify(() => !AuthProvider.isAuthenticated)
            }
            nav.pop(null, StackView.Immediate)
        }

        // The first field has the keyboard, Tab moves in reading order, and addresses read left to right.
        function test_focusAndTabOrder() {
            const page = openLogin()
            const email = input(page, "emailField")
            tryVerify(() => email.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(input(page, "passwordField").activeFocus)
            verify(!email.LayoutMirroring.enabled)
            compare(input(page, "passwordField").echoMode, TextInput.Password)
            // The eye shows what was typed.
            mouseClick(findChild(findChild(page, "passwordField"), "showPasswordToggle"))
            compare(input(page, "passwordField").echoMode, TextInput.Normal)
        }

        // What a screen reader hears and can press: the password field by its label, the eye as a named toggle
        // with its state, links by their whole text.
        function test_screenReaderNamesAndPresses() {
            const page = openLogin()
            const field = findChild(page, "passwordField")
            const password = input(page, "passwordField")
            verify(field.label !== "")
            compare(fixture.accessibleName(password), field.label)
            const eye = findChild(field, "showPasswordToggle")
            compare(fixture.accessibleName(eye), qsTr("auth.show_password"))
            verify(!fixture.accessibleChecked(eye))
            verify(fixture.pressAccessibly(eye))
            compare(password.echoMode, TextInput.Normal)
            verify(fixture.accessibleChecked(eye))
            const register = findChild(page, "registerLink")
            const name = fixture.accessibleName(register)
            verify(name.indexOf("null") < 0 && name.indexOf("undefined") < 0, name)
            verify(name.endsWith(register.answer), name)
            verify(fixture.pressAccessibly(register))
            tryVerify(() => nav.currentItem.objectName === "registerScreen")
        }

        // Rules are checked on submit: a failed field shows a dash and nothing is sent.
        function test_invalidFormSendsNothing() {
            const page = openLogin()
            tryVerify(() => input(page, "emailField").activeFocus)
            typeText("sara@example")
            const before = fixture.requestsTo("/api/v1/auth/login")
            keyClick(Qt.Key_Return)
            compare(findChild(page, "emailField").error, "—")
            compare(findChild(page, "passwordField").error, "—")
            compare(fixture.requestsTo("/api/v1/auth/login"), before)
            compare(nav.depth, 2)
        }

        // A refusal shows the service's first error in the red message; the page stays for another try.
        function test_refusalShowsFirstError() {
            const page = openLogin()
            tryVerify(() => input(page, "emailField").activeFocus)
            typeText("wrong@example.com")
            keyClick(Qt.Key_Tab)
            typeText("secret")
            keyClick(Qt.Key_Return)
            tryCompare(messages, "text", "These credentials do not match.")
            tryVerify(() => messages.showing)
            compare(Messages.background, Qt.color("#D32F2F"))
            compare(nav.depth, 2)
            verify(!findChild(page, "submitButton").busy)
        }

        // While the request runs the button spins and a second press sends nothing; success closes the page.
        function test_busyThenSignedIn() {
            const page = openLogin()
            tryVerify(() => input(page, "emailField").activeFocus)
            typeText("  slow@example.com ")
            keyClick(Qt.Key_Tab)
            typeText("secret")
            const before = fixture.requestsTo("/api/v1/auth/login")
            const button = findChild(page, "submitButton")
            mouseClick(button)
            tryVerify(() => button.busy)
            verify(findChild(button, "busySpinner").visible)
            mouseClick(button)
            keyClick(Qt.Key_Return)
            tryCompare(nav, "depth", 1, 5000)
            compare(fixture.requestsTo("/api/v1/auth/login"), before + 1)
            verify(AuthProvider.isAuthenticated)
            compare(AuthProvider.user.email, "slow@example.com")
        }

        // A session ended by an account block shows the banner on the sign-in page; signing in clears it.
        function test_blockedBanner() {
            const first = openLogin()
            compare(findChild(first, "blockedBanner").visible, false)
            tryVerify(() => input(first, "emailField").activeFocus)
            typeText("sara@example.com")
            keyClick(Qt.Key_Tab)
            typeText("secret")
            keyClick(Qt.Key_Return)
            tryCompare(nav, "depth", 1, 5000)
            // The service now refuses the account.
            fixture.refreshUser()
            tryVerify(() => AuthProvider.blocked && !AuthProvider.isAuthenticated, 5000)

            const page = openLogin()
            const banner = findChild(page, "blockedBanner")
            verify(banner.visible)
            verify(banner.height > 0)
            tryVerify(() => input(page, "emailField").activeFocus)
            typeText("sara@example.com")
            keyClick(Qt.Key_Tab)
            typeText("secret")
            keyClick(Qt.Key_Return)
            tryCompare(nav, "depth", 1, 5000)
            verify(!AuthProvider.blocked)
        }
    }
}
