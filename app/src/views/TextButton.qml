import QtQuick
import Lumora

// A flat text button in the accent colour.
Item {
    id: root
    property alias text: label.text
    property color color: AppTheme.primary
    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 16
    activeFocusOnTab: true
    Keys.onReturnPressed: root.clicked()
    Keys.onSpacePressed: root.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.color
        opacity: hover.hovered || root.activeFocus ? 0.12 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    AppText {
        id: label
        anchors.centerIn: parent
        color: root.color
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
