import QtQuick
import QtQuick.Layouts
import Lumora

// A series' episodes as collapsible seasons, each a sideways row of episode cards.
Column {
    id: root
    required property var episodes
    // What an episode's download is stored with.
    property string seriesTitle
    property var seriesPosterUrl
    signal play(var episode)

    readonly property alias state: seasons

    SeasonsSectionState {
        id: seasons
        Component.onCompleted: group(root.episodes)
    }
    // A list handed over later (the full record) groups once too.
    onEpisodesChanged: seasons.group(root.episodes)

    AppText {
        x: 16
        width: root.width - 32
        topPadding: 4
        bottomPadding: 4
        text: qsTr("common.episodes")
        font.pixelSize: 19
        font.weight: Font.Bold
    }

    Repeater {
        model: seasons.seasons
        delegate: Column {
            id: seasonTile
            required property var modelData
            readonly property int season: modelData
            readonly property var list: seasons.episodesOf(season)
            readonly property bool open: seasons.revision >= 0 && seasons.isExpanded(season)
            width: root.width
            objectName: "season_" + season

            MouseArea {
                objectName: "seasonHeader"
                width: parent.width
                height: headerRow.implicitHeight + 24
                cursorShape: Qt.PointingHandCursor
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: headerLabel.text
                Accessible.checkable: true
                Accessible.checked: seasons.revision >= 0 && seasons.isExpanded(seasonTile.season)
                Accessible.onPressAction: if (seasonTile.enabled && seasonTile.visible) seasons.toggle(seasonTile.season)
                Keys.onReturnPressed: seasons.toggle(seasonTile.season)
                Keys.onSpacePressed: seasons.toggle(seasonTile.season)
                onClicked: seasons.toggle(seasonTile.season)
                Rectangle {
                    anchors.fill: parent
                    color: AppTheme.palette.text
                    opacity: parent.containsMouse || parent.activeFocus ? 0.05 : 0
                }
                hoverEnabled: true
                RowLayout {
                    id: headerRow
                    anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    AppText {
                        id: headerLabel
                        text: L10n.format(qsTr("common.season"), { n: L10n.formatInteger(seasonTile.season) })
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    AppText {
                        objectName: "episodeCount"
                        text: L10n.formatInteger(seasonTile.list.length)
                        color: AppTheme.palette.textMuted
                        font.pixelSize: 12
                    }
                    Item { Layout.fillWidth: true }
                    AppIcon {
                        name: "expand_more"
                        color: AppTheme.palette.textMuted
                        rotation: seasonTile.open ? 180 : 0
                        Behavior on rotation { NumberAnimation { duration: 200 } }
                    }
                }
            }

            Item {
                width: parent.width
                height: seasonTile.open ? 172 : 0
                clip: true
                opacity: seasonTile.open ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 220 } }
                HorizontalRail {
                    id: row
                    objectName: "episodeRow"
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 14
                    visible: seasonTile.open
                    model: seasonTile.open ? seasonTile.list : []
                    delegate: EpisodeCard {
                        seriesTitle: root.seriesTitle
                        seriesPosterUrl: root.seriesPosterUrl
                        onTapped: (episode) => root.play(episode)
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: AppTheme.palette.divider
            }
        }
    }
    Item { width: 1; height: 12 }
}
