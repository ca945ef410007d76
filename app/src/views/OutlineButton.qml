import QtQuick
import QtQuick.Templates as T
import Lumora

// The quieter twin of the red submit button: outlined, same size.
T.AbstractButton {
    id: root
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    property string iconName
    implicitHeight: label.implicitHeight + 30
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: text
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 12
        color: root.down ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : root.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? AppTheme.palette.text : AppTheme.palette.divider
    }
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                visible: root.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 20
            }
            AppText {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
