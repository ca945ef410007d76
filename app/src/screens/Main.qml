import QtQuick
import QtQuick.Controls
import Lumora

ApplicationWindow {
    id: window
    title: "Lumora"
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: false
    color: AppTheme.palette.background
    font.family: AppTheme.fontFamily

    LayoutMirroring.enabled: L10n.rtl
    LayoutMirroring.childrenInherit: true

    Behavior on color { ColorAnimation { duration: AppTheme.changeAnimationMs } }

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: MainShell {}

        function pushPage(page, properties) {
            return navigator.push(page, properties || {})
        }
        function popPage() {
            return navigator.depth > 1 ? navigator.pop() : null
        }

        Component.onCompleted: Navigator.attach(navigator)
    }
}
