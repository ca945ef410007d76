import QtQuick
import QtQuick.Templates as T
import Lumora

// A filled button with an optional leading icon (icon.name).
T.AbstractButton {
    id: root
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    Accessible.name: text
    property color textColor: "white"
    property color fill: AppTheme.primary

    implicitWidth: contentItem.implicitWidth + 36
    implicitHeight: 44
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 10
        color: root.down ? Qt.darker(root.fill, 1.1) : root.hovered ? Qt.lighter(root.fill, 1.12) : root.fill
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.palette.text
    }
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                visible: root.icon.name !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon.name
                size: 20
                color: root.textColor
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                color: root.textColor
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
