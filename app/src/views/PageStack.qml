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

    // A short cross-fade: pages come and go in place, so a picture flying into a page is not dragged sideways.
    pushEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    pushExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
    }
    popEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    popExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
    }
    replaceEnter: pushEnter
    replaceExit: pushExit

    Component.onCompleted: Navigator.attach(stack)
}
