import QtQuick
import QtQuick.Controls
import Lumora

// The service's live channels as a grid of logos; a tile plays its channel. The list is asked for each time the
// page opens.
FocusScope {
    id: page
    objectName: "tvScreen"
    focus: true

    // The grid keeps tiles near this width: a wide window gets more columns, never fewer than three.
    readonly property real tileTarget: 220
    readonly property real gap: 14

    TvScreenState {
        id: state
    }
    Component.onCompleted: state.load()

    function play(channel) {
        Navigator.open(Routes.player, { source: channel.streamUrl, title: channel.name,
                                        artUrl: channel.logoUrl !== undefined && channel.logoUrl !== null ? channel.logoUrl : "" })
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: qsTr("tv.title")
    }

    Item {
        id: body
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        CenterLoader {
            anchors.fill: parent
            visible: state.loading
        }

        ErrorView {
            objectName: "tvError"
            anchors.fill: parent
            visible: !state.loading && state.failed && !state.loaded
            message: state.errorText
            onRetry: state.retry()
        }

        Column {
            objectName: "tvEmpty"
            anchors.centerIn: parent
            visible: state.loaded && !state.loading && state.channels.length === 0
            spacing: 12
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "live_tv"
                size: 56
                color: AppTheme.palette.textMuted
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("tv.empty")
                color: AppTheme.palette.textMuted
                font.pixelSize: 15
            }
        }

        GridView {
            id: grid
            objectName: "tvGrid"
            anchors.fill: parent
            // Half of each gap sits at either side of a tile, so the page's margin stays 16 in either direction.
            anchors.margins: 16 - page.gap / 2
            visible: state.loaded && state.channels.length > 0
            clip: true
            focus: true
            model: visible ? state.channels : []
            readonly property int columns: Math.max(3, Math.floor(width / (page.tileTarget + page.gap)))
            // Each cell holds a tile and the gap after it; a tile is 0.95 as wide as it is high.
            cellWidth: Math.floor(width / columns)
            cellHeight: Math.round((cellWidth - page.gap) / 0.95) + page.gap
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            delegate: Item {
                required property var modelData
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                ChannelTile {
                    anchors.centerIn: parent
                    width: parent.width - page.gap
                    height: parent.height - page.gap
                    channel: parent.modelData
                    onTap: page.play(channel)
                }
            }
        }
    }
}
