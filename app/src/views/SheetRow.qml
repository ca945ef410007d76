import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumora

// One choice in a sheet: a leading icon or flag, the label, and a red check when it is the current choice.
T.AbstractButton {
    id: row
    Accessible.onPressAction: if (row.enabled && row.visible) row.clicked()
    property string iconName
    property string flag
    property bool current: false

    Layout.fillWidth: true
    implicitHeight: 56
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    checkable: false
    // Not checkable (a click must not flip it), but checked for screen readers when it is the current choice.
    checked: current
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: current
    Accessible.name: text
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()

    background: Rectangle {
        color: AppTheme.palette.text
        opacity: row.down ? 0.12 : row.hovered || row.visualFocus ? 0.06 : 0
    }
    contentItem: RowLayout {
        spacing: 16
        Item {
            Layout.leftMargin: 20
            implicitWidth: 28
            implicitHeight: 28
            AppIcon {
                anchors.centerIn: parent
                visible: row.iconName !== ""
                name: row.iconName
                color: row.current ? AppTheme.primary : AppTheme.palette.textMuted
            }
            Text {
                objectName: "flag"
                anchors.centerIn: parent
                visible: row.flag !== ""
                text: row.flag
                // Flags are colour emoji: the emoji font draws them.
                font.family: "Noto Color Emoji"
                font.pixelSize: 22
                textFormat: Text.PlainText
            }
        }
        AppText {
            Layout.fillWidth: true
            // Start-aligned whatever script the name is written in.
            horizontalAlignment: Text.AlignLeft
            text: row.text
            font.pixelSize: 15
            font.weight: row.current ? Font.DemiBold : Font.Normal
        }
        AppIcon {
            Layout.rightMargin: 20
            opacity: row.current ? 1 : 0
            name: "check_circle"
            color: AppTheme.primary
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
