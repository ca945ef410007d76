import QtQuick
import QtQuick.Templates as T
import Lumora

// One choice of a filter section; exactly one per section is selected.
T.AbstractButton {
    id: chip
    Accessible.onPressAction: if (chip.enabled && chip.visible) chip.clicked()
    property bool selected: false

    implicitWidth: label.implicitWidth + 32
    implicitHeight: 38
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected
    Accessible.name: text
    Keys.onReturnPressed: chip.clicked()
    Keys.onEnterPressed: chip.clicked()

    background: Rectangle {
        radius: 19
        color: chip.selected ? AppTheme.primary : AppTheme.palette.surfaceAlt
        border.width: chip.visualFocus ? 2 : 0
        border.color: AppTheme.palette.text
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.palette.text
            opacity: chip.selected ? 0 : chip.down ? 0.12 : chip.hovered ? 0.06 : 0
        }
    }
    contentItem: AppText {
        id: label
        text: chip.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: chip.selected ? "white" : AppTheme.palette.text
        font.pixelSize: 14
        font.weight: chip.selected ? Font.DemiBold : Font.Normal
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
