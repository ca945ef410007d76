import QtQuick
import QtQuick.Templates as T
import Lumora

// A flat text button in the accent colour.
T.AbstractButton {
    id: root
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    Accessible.name: text
    property color color: AppTheme.primary
    property real textSize: 14

    implicitWidth: contentItem.implicitWidth + 24
    implicitHeight: contentItem.implicitHeight + 16
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 8
        color: root.color
        opacity: root.down ? 0.2 : root.hovered || root.visualFocus ? 0.12 : 0
        border.width: root.visualFocus ? 1 : 0
        border.color: root.color
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    contentItem: AppText {
        text: root.text
        color: root.color
        font.pixelSize: root.textSize
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
