import QtQuick
import QtQuick.Templates as T
import Lumora

// An on/off switch in the brand red.
T.Switch {
    id: control
    Accessible.onPressAction: if (control.enabled && control.visible) { control.toggle(); control.toggled() }
    implicitWidth: 46
    implicitHeight: 28
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Keys.onReturnPressed: { control.toggle(); control.toggled() }
    Keys.onEnterPressed: { control.toggle(); control.toggled() }

    indicator: Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? AppTheme.primary : AppTheme.palette.surfaceAlt
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? AppTheme.palette.text : AppTheme.palette.divider
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: parent.height - 6
            height: width
            radius: width / 2
            y: 3
            x: control.visualPosition * (parent.width - width - 6) + 3
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item { }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
