import QtQuick
import QtQuick.Templates as T
import Lumora

// One applied filter in the row under the field; its close button clears that filter alone.
Rectangle {
    id: chip
    property string label
    signal cleared()

    implicitWidth: row.implicitWidth + 12 + 4
    implicitHeight: 34
    radius: 17
    color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.14)
    border.width: 1
    border.color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.45)

    Row {
        id: row
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 2
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            color: AppTheme.primary
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        T.AbstractButton {
            id: close
            Accessible.onPressAction: if (close.enabled && close.visible) close.clicked()
            objectName: "chipClose"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 28
            implicitHeight: 28
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            text: qsTr("search.remove_filter") + ": " + chip.label
            Accessible.name: text
            Keys.onReturnPressed: close.clicked()
            Keys.onEnterPressed: close.clicked()
            onClicked: chip.cleared()
            background: Rectangle {
                radius: width / 2
                color: AppTheme.primary
                opacity: close.down ? 0.3 : close.hovered || close.visualFocus ? 0.18 : 0
            }
            contentItem: AppIcon {
                name: "close"
                size: 16
                color: AppTheme.primary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
