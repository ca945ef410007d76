import QtQuick
import QtQuick.Templates as T
import Lumora

// The forms' submit button: full width and red; while busy it shows a spinner and ignores presses.
T.AbstractButton {
    id: root
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    property bool busy: false

    implicitHeight: label.implicitHeight + 30
    enabled: !busy
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: text
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 12
        color: root.down ? Qt.darker(AppTheme.primary, 1.1)
                         : root.hovered && !root.busy ? Qt.lighter(AppTheme.primary, 1.1) : AppTheme.primary
        opacity: root.busy ? 0.75 : 1
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.palette.text
    }
    contentItem: Item {
        AppText {
            id: label
            anchors.centerIn: parent
            visible: !root.busy
            text: root.text
            color: "white"
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        Spinner {
            objectName: "busySpinner"
            anchors.centerIn: parent
            visible: root.busy
            width: 20
            height: 20
            stroke: 2
            color: "white"
        }
    }
    HoverHandler {
        cursorShape: root.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
    }
}
