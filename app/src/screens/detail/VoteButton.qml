import QtQuick
import QtQuick.Templates as T
import Lumora

// Yes or no: filled faintly in its colour with a border when it is the user's vote.
T.AbstractButton {
    id: button
    Accessible.onPressAction: if (button.enabled && button.visible) button.clicked()
    property color tone
    property string iconName
    property bool selected: false

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.checked: selected
    Accessible.name: text
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        radius: 12
        color: button.selected ? Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.18) : AppTheme.palette.surfaceAlt
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? AppTheme.palette.text : button.selected ? button.tone : "transparent"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.palette.text
            opacity: button.enabled && button.hovered ? 0.06 : 0
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.selected ? button.tone : AppTheme.palette.textMuted
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: button.selected ? button.tone : AppTheme.palette.text
            }
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
