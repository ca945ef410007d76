import QtQuick
import Lumora

// A fact in a thin frame (certification, kind of title).
Rectangle {
    id: root
    property alias text: label.text
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 4
    color: "transparent"
    border.width: 1
    border.color: AppTheme.palette.divider
    AppText {
        id: label
        anchors.centerIn: parent
        color: AppTheme.palette.textMuted
        font.pixelSize: 11
    }
}
