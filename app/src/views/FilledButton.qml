import QtQuick
import Lumora

// A filled button with an optional leading icon.
Rectangle {
    id: root
    property string text
    property string icon
    property color textColor: "white"
    property color fill: AppTheme.primary
    signal clicked()

    implicitWidth: content.implicitWidth + 36
    implicitHeight: 44
    radius: 10
    color: hover.hovered ? Qt.lighter(fill, 1.12) : fill
    activeFocusOnTab: true
    border.width: activeFocus ? 2 : 0
    border.color: AppTheme.palette.text
    Keys.onReturnPressed: root.clicked()
    Keys.onSpacePressed: root.clicked()

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        AppIcon {
            visible: root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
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
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
