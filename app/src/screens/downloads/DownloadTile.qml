import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// One download: poster, title and its state; play and delete for a finished one, cancel and delete while it
// runs, delete for a failed one.
Rectangle {
    id: tile
    property string key
    readonly property var item: DownloadsProvider.revision >= 0 ? DownloadsProvider.itemForKey(key) : undefined
    readonly property bool known: item !== undefined && item !== null
    readonly property string status: known ? item.status : ""

    objectName: "downloadTile"
    // Read as the title; its buttons say which title they act on.
    Accessible.role: Accessible.ListItem
    Accessible.name: known ? item.title : ""
    implicitHeight: row.implicitHeight + 24
    radius: 14
    color: AppTheme.palette.surface
    border.color: AppTheme.palette.divider
    border.width: 1

    function play() {
        Navigator.open(Routes.player, { localFile: tile.item.localPath, title: tile.item.title,
                                        artUrl: tile.item.posterUrl !== undefined && tile.item.posterUrl !== null
                                                ? tile.item.posterUrl : "" })
    }

    RowLayout {
        id: row
        anchors { fill: parent; margins: 12 }
        spacing: 12
        PosterImage {
            Layout.preferredWidth: 54
            Layout.preferredHeight: 80
            Layout.alignment: Qt.AlignVCenter
            url: tile.known && tile.item.posterUrl !== undefined && tile.item.posterUrl !== null ? tile.item.posterUrl : ""
            radius: 8
            cornerColor: AppTheme.palette.surface
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
            AppText {
                objectName: "downloadTitle"
                Layout.fillWidth: true
                text: tile.known ? tile.item.title : ""
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            AppText {
                objectName: "downloadDoneLabel"
                visible: tile.status === "completed"
                text: qsTr("downloads.downloaded")
                color: "#34C759"
                font.pixelSize: 12
            }
            AppText {
                objectName: "downloadFailedMark"
                visible: tile.status === "failed"
                text: "—"
                color: AppTheme.primary
            }
            ColumnLayout {
                visible: tile.status === "downloading"
                Layout.fillWidth: true
                spacing: 4
                Rectangle {
                    objectName: "downloadBar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 5
                    radius: 4
                    color: AppTheme.palette.surfaceAlt
                    Rectangle {
                        objectName: "downloadBarFill"
                        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
                        width: parent.width * Math.max(0, Math.min(1, tile.known ? tile.item.progress : 0))
                        radius: 4
                        color: AppTheme.primary
                    }
                }
                AppText {
                    text: qsTr("downloads.downloading")
                    color: AppTheme.palette.textMuted
                    font.pixelSize: 11
                }
            }
        }
        FlatIconButton {
            objectName: "downloadPlay"
            visible: tile.status === "completed"
            implicitWidth: 44
            implicitHeight: 44
            icon.name: "play_circle_filled"
            iconSize: 32
            color: AppTheme.primary
            text: qsTr("downloads.play")
            Accessible.name: text + ": " + (tile.known ? tile.item.title : "")
            onClicked: tile.play()
        }
        FlatIconButton {
            objectName: "downloadCancel"
            visible: tile.status === "downloading"
            icon.name: "close"
            color: AppTheme.palette.textMuted
            text: qsTr("downloads.cancel")
            Accessible.name: text + ": " + (tile.known ? tile.item.title : "")
            onClicked: DownloadsProvider.stop(tile.key)
            ToolTip.visible: hovered
            ToolTip.text: text
            ToolTip.delay: 300
        }
        FlatIconButton {
            objectName: "downloadDelete"
            icon.name: "delete_outline"
            color: AppTheme.palette.textMuted
            text: qsTr("downloads.delete")
            Accessible.name: text + ": " + (tile.known ? tile.item.title : "")
            onClicked: DownloadsProvider.remove(tile.key)
        }
    }
}
