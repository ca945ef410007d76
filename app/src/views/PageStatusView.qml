import QtQuick
import QtQuick.Layouts
import Lumora

// What a page shows of its load status (a page state with loading, loaded, failed, errorText and retry()):
// the spinner while the first load runs, the failure with a retry while nothing was loaded, the empty text only
// after a load succeeded with nothing in it, and over loaded content a one-line failure of the last refresh.
// Place it over the page's content area; the content stays visible under the refresh line.
Item {
    id: root
    // Over the page's content, which is declared after it: the refresh failure's line must not hide under a list.
    z: 1
    required property var status
    // The loaded content has nothing to show.
    property bool empty: false
    property string emptyText: qsTr("common.nothing_here")
    property string emptyIcon: "inbox"

    readonly property bool showsEmpty: root.status.loaded && !root.status.loading && root.empty

    CenterLoader {
        objectName: "statusLoading"
        anchors.fill: parent
        visible: root.status.loading
    }
    ErrorView {
        objectName: "statusError"
        anchors.fill: parent
        visible: !root.status.loaded && !root.status.loading && root.status.failed
        message: root.status.errorText
        onRetry: root.status.retry()
    }
    Column {
        objectName: "statusEmpty"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        leftPadding: 40
        rightPadding: 40
        visible: root.showsEmpty
        spacing: 16
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.emptyIcon
            size: 56
            color: AppTheme.palette.textMuted
        }
        AppText {
            width: parent.width - 80
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.emptyText
            color: AppTheme.palette.textMuted
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // A refresh that failed over what is shown: the content stays, the reason and a retry sit on top.
    Rectangle {
        objectName: "statusRefreshError"
        anchors { top: parent.top; left: parent.left; right: parent.right; margins: 12 }
        visible: root.status.loaded && root.status.failed && !root.status.refreshing
        height: visible ? refreshRow.implicitHeight + 16 : 0
        radius: 10
        color: AppTheme.palette.surface
        border.width: 1
        border.color: AppTheme.palette.divider
        RowLayout {
            id: refreshRow
            anchors { fill: parent; leftMargin: 12; rightMargin: 4 }
            spacing: 8
            AppText {
                Layout.fillWidth: true
                text: root.status.errorText
                color: AppTheme.palette.textMuted
                font.pixelSize: 13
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
}
