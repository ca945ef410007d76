import QtQuick
import QtQuick.Layouts
import Lumora

// Shown while the service reports the account as blocked; takes no space otherwise.
Rectangle {
    id: root
    readonly property color red: "#D32F2F"

    objectName: "blockedBanner"
    visible: AuthProvider.blocked
    Layout.fillWidth: true
    Layout.bottomMargin: 18
    implicitHeight: visible ? row.implicitHeight + 24 : 0
    radius: 12
    color: Qt.rgba(red.r, red.g, red.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(red.r, red.g, red.b, 0.4)

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 14; rightMargin: 14; topMargin: 12; bottomMargin: 12 }
        spacing: 10
        AppIcon {
            Layout.alignment: Qt.AlignTop
            name: "block"
            size: 20
            color: root.red
        }
        AppText {
            Layout.fillWidth: true
            text: qsTr("auth.account_blocked")
            wrapMode: Text.Wrap
            color: "#E57373"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            lineHeight: 1.4
        }
    }
}
