import QtQuick
import QtQuick.Templates as T
import Lumora

// A borderless icon button for top bars (icon.name). Its text names it for screen readers and the tooltip.
T.AbstractButton {
    id: root
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    property color color: AppTheme.palette.text
    property real iconSize: 24

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: text
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: width / 2
        color: root.color
        opacity: root.down ? 0.2 : root.hovered || root.visualFocus ? 0.1 : 0
    }
    contentItem: AppIcon {
        name: root.icon.name
        size: root.iconSize
        color: root.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
