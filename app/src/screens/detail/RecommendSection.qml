import QtQuick
import QtQuick.Layouts
import Lumora

// Whether the user recommends the title, with the share of those who do.
Rectangle {
    id: section
    objectName: "recommendSection"
    required property var item
    readonly property alias state: votes
    readonly property bool hasVotes: votes.stats.total > 0

    implicitHeight: column.implicitHeight + 32
    color: AppTheme.palette.surface
    radius: 16
    border.width: 1
    border.color: AppTheme.palette.divider

    RecommendSectionState {
        id: votes
        Component.onCompleted: start(section.item)
    }
    // The page's record is replaced by the title's own once it arrives: its counts come with it.
    onItemChanged: votes.start(section.item)

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: qsTr("recommend.question")
            font.pixelSize: 15
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            VoteButton {
                objectName: "voteYes"
                tone: "#34C759"
                iconName: "thumb_up"
                text: qsTr("recommend.yes")
                Accessible.description: qsTr("recommend.question")
                selected: votes.mine === true
                enabled: !votes.busy
                onClicked: votes.vote(true)
            }
            VoteButton {
                objectName: "voteNo"
                tone: AppTheme.primary
                iconName: "thumb_down"
                text: qsTr("recommend.no")
                Accessible.description: qsTr("recommend.question")
                selected: votes.mine === false
                enabled: !votes.busy
                onClicked: votes.vote(false)
            }
            Item { Layout.fillWidth: true }
            Row {
                objectName: "percentBadge"
                visible: section.hasVotes
                spacing: 6
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "thumb_up"
                    size: 18
                    color: "#34C759"
                }
                AppText {
                    objectName: "percentText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.format(qsTr("recommend.percent"), { percent: L10n.formatInteger(votes.stats.percent) })
                    font.pixelSize: 14
                    font.weight: Font.ExtraBold
                }
            }
            AppText {
                objectName: "noVotes"
                visible: !section.hasVotes
                text: qsTr("recommend.no_votes")
                font.pixelSize: 12
                color: AppTheme.palette.textMuted
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 6
            radius: 4
            color: AppTheme.palette.surfaceAlt
            Rectangle {
                objectName: "percentBar"
                height: parent.height
                radius: parent.radius
                width: section.hasVotes ? parent.width * Math.max(0, Math.min(100, votes.stats.percent)) / 100 : 0
                color: "#34C759"
            }
        }
    }
}
