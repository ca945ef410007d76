import QtQuick
import QtQuick.Layouts
import Lumora

// A section's load status in one line, for a part of a page that keeps the rest on screen (a title's full record,
// its comments): the spinner while the first load runs, or what failed (the one wording) with a retry. The page's
// own PageStatusView is the full-page form of the same status.
Item {
    id: root
    required property var status
    readonly property bool showsFailure: root.status.failed && !root.status.loading && !root.status.refreshing

    implicitHeight: root.status.loading || root.showsFailure ? 80 : 0
    visible: implicitHeight > 0

    Spinner {
        objectName: "statusLineLoading"
        anchors.centerIn: parent
        visible: root.status.loading
    }
    RowLayout {
        objectName: "statusLineError"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        visible: root.showsFailure
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: root.status.errorText
            color: AppTheme.palette.textMuted
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextButton {
            text: qsTr("common.retry")
            onClicked: root.status.retry()
        }
    }
}
