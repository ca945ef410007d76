import QtQuick
import QtQuick.Controls
import Lumora

// Every download of this device, newest first: live progress, offline playback and deletion. The list keeps
// its rows while progress moves: rows come and go only with the keys.
FocusScope {
    id: page
    objectName: "downloadsScreen"
    focus: true

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: qsTr("downloads.title")
    }
    FlatIconButton {
        objectName: "showInFolder"
        anchors { right: parent.right; rightMargin: 12; verticalCenter: bar.verticalCenter }
        icon.name: "folder_open"
        text: qsTr("downloads.show_in_folder")
        onClicked: DownloadsProvider.showFolder()
        ToolTip.visible: hovered
        ToolTip.text: text
        ToolTip.delay: 300
    }

    Column {
        objectName: "downloadsEmpty"
        anchors.centerIn: parent
        visible: list.count === 0
        spacing: 16
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "download_done"
            size: 56
            color: AppTheme.palette.textMuted
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("downloads.empty")
            color: AppTheme.palette.textMuted
        }
    }

    ListView {
        id: list
        objectName: "downloadsList"
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        leftMargin: 16
        rightMargin: 16
        topMargin: 16
        bottomMargin: 16
        spacing: 10
        clip: true
        focus: true
        keyNavigationEnabled: true
        model: DownloadsProvider.keys
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar { }
        delegate: DownloadTile {
            required property string modelData
            width: list.width - list.leftMargin - list.rightMargin
            key: modelData
        }
    }
}
