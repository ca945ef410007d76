import QtQuick
import QtQuick.Layouts
import Lumora

// A failure the user can do something about: what happened, and a retry. The heading and icon say "connection
// problem" only when the message is the one wording for an unreachable service; a service that answered with an
// error was reached.
Item {
    id: root
    property string message
    readonly property bool unreachable: root.message === "" || root.message === qsTr("common.cannot_reach_server")
    signal retry()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: root.unreachable ? "wifi_off" : "error_outline"
            size: 56
            color: AppTheme.palette.textMuted
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            objectName: "errorHeading"
            text: root.unreachable ? qsTr("common.connection_problem") : qsTr("common.load_failed")
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.message
            color: AppTheme.palette.textMuted
            font.pixelSize: 14
        }
        FilledButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            icon.name: "refresh"
            text: qsTr("common.retry")
            onClicked: root.retry()
        }
    }
}
