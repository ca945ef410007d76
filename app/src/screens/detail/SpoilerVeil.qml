import QtQuick
import QtQuick.Templates as T
import Lumora

// Hides a spoiler until it is clicked (or reached with Tab and opened with Return or Space).
T.AbstractButton {
    id: veil
    Accessible.onPressAction: if (veil.enabled && veil.visible) veil.clicked()
    objectName: "spoilerVeil"
    implicitHeight: row.implicitHeight + 20
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: qsTr("comments.spoiler_tap")
    Accessible.name: text
    Keys.onReturnPressed: veil.clicked()
    Keys.onEnterPressed: veil.clicked()

    background: Rectangle {
        radius: 10
        color: AppTheme.palette.surfaceAlt
        border.width: veil.visualFocus ? 2 : 0
        border.color: AppTheme.palette.text
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.palette.text
            opacity: veil.hovered ? 0.05 : 0
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "visibility_off"
                size: 16
                color: AppTheme.palette.textMuted
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: veil.text
                font.italic: true
                font.pixelSize: 13
                color: AppTheme.palette.textMuted
            }
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
