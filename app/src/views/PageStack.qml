import QtQuick
import QtQuick.Controls
import Lumora

// The root navigator: the stack of pages that routes push, replace and close. It registers itself as the
// application's navigator once built.
StackView {
    id: stack

    function pushPage(page, properties) {
        return stack.push(page, properties || {})
    }
    function replacePage(page, properties) {
        return stack.replace(page, properties || {})
    }
    function popPage() {
        return stack.depth > 1 ? stack.pop() : null
    }
    function popToRootPage() {
        return stack.depth > 1 ? stack.pop(null) : null
    }

    Component.onCompleted: Navigator.attach(stack)
}
