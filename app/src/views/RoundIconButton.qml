import QtQuick
import QtQuick.Templates as T
import Lumora

// A round, dark translucent button with one icon (icon.name). Its text is not drawn: it names the button for
// screen readers and tooltips.
T.AbstractButton {
    id: root

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: text
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: width / 2
        color: root.down ? Qt.rgba(0, 0, 0, 0.75) : root.hovered ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0, 0, 0, 0.4)
        border.width: root.visualFocus ? 2 : 0
        border.color: "white"
    }
    contentItem: AppIcon {
        name: root.icon.name
        size: 22
        // icon.color tints the icon (a toggle that is on); white otherwise.
        color: root.icon.color.a > 0 ? root.icon.color : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
