import QtQuick
import QtQuick.Templates as T
import Lumora.Player

// A round glass button: white at 8 %, a hairline border, the icon in white. `text` is its name for screen
// readers; it takes the keyboard focus by Tab and acts on Space or Enter.
T.AbstractButton {
    id: button
    Accessible.onPressAction: if (button.enabled && button.visible) button.clicked()
    property string iconName
    property real size: 22
    // Filled with this colour instead of glass (the play button).
    property color fill: "transparent"

    implicitWidth: size + 18
    implicitHeight: size + 18
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        radius: width / 2
        color: button.fill.a > 0 ? button.fill
                                 : Qt.rgba(1, 1, 1, button.pressed ? 0.18 : (button.hovered ? 0.14 : 0.08))
        border.width: button.fill.a > 0 ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        scale: button.fill.a > 0 ? (button.pressed ? 0.94 : (button.hovered ? 1.04 : 1)) : 1
        Behavior on scale { NumberAnimation { duration: 120 } }
        LuFocusRing { visible: button.visualFocus }
    }
    contentItem: LuIcon {
        name: button.iconName
        size: button.size
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
