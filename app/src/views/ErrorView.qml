import QtQuick
import QtQuick.Layouts
import Lumora

// A failure the user can do something about: what happened, and a retry.
Item {
    id: root
    property string message
    signal retry()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "wifi_off"
            size: 56
            color: AppTheme.palette.textMuted
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("common.connection_problem")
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
