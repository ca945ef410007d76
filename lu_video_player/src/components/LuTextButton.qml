import QtQuick
import QtQuick.Templates as T
import Lumora.Player

// A flat text button in one colour (the error view's actions).
T.AbstractButton {
    id: button
    Accessible.onPressAction: if (button.enabled && button.visible) button.clicked()
    property color color: "white"
    property string fontFamily

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 16
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        radius: 8
        color: Qt.rgba(button.color.r, button.color.g, button.color.b,
                       button.hovered || button.visualFocus ? 0.12 : 0)
        Behavior on color { ColorAnimation { duration: 120 } }
        LuFocusRing { inset: 0; visible: button.visualFocus; border.color: button.color }
    }
    contentItem: LuText {
        id: label
        text: button.text
        color: button.color
        font.family: button.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
