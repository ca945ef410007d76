import QtQuick
import QtQuick.Templates as T
import Lumora

// The square sliders button beside the field: red with a white dot while any filter is on.
T.AbstractButton {
    id: root
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    property bool active: false

    implicitWidth: 48
    implicitHeight: 48
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: qsTr("search.filters")
    Accessible.name: text
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 12
        color: AppTheme.palette.surfaceAlt
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.palette.text
        gradient: root.active ? activeFill : null
        Gradient {
            id: activeFill
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: "#E50914" }
            GradientStop { position: 1; color: "#7A0A12" }
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: root.down ? 0.16 : root.hovered ? 0.08 : 0
        }
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: "tune"
            size: 22
            color: root.active ? "white" : AppTheme.palette.text
        }
        Rectangle {
            objectName: "filterDot"
            visible: root.active
            width: 7
            height: 7
            radius: 3.5
            color: "white"
            // Near the top-right corner in either direction.
            x: root.mirrored ? 9 : parent.width - 9 - width
            y: 9
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
