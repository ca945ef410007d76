import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// One person: photo, name and biography, then the titles they appear in. Opens at once with what the cast tile
// knew; the loaded record fills in the rest.
Item {
    id: page
    objectName: "actorScreen"
    required property var actorId
    required property string name
    property string photoUrl: ""
    readonly property alias state: actor

    ActorScreenState {
        id: actor
        Component.onCompleted: open(page.actorId, page.name, page.photoUrl)
    }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: actor.name
    }

    Flickable {
        id: flick
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 0

            // The header.
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                implicitWidth: 120
                implicitHeight: 120
                radius: 60
                color: "transparent"
                PosterImage {
                    objectName: "actorPhoto"
                    anchors.centerIn: parent
                    width: 116 - 4
                    height: 116 - 4
                    url: actor.photoUrl
                    radius: width / 2
                }
                // The ring over the photo: the photo's painted-over corners would otherwise cut it.
                Rectangle {
                    anchors.fill: parent
                    radius: 60
                    color: "transparent"
                    border.width: 2
                    border.color: AppTheme.primary
                }
            }
            AppText {
                objectName: "actorName"
                Layout.fillWidth: true
                Layout.topMargin: 14
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                horizontalAlignment: Text.AlignHCenter
                text: actor.name
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            AppText {
                objectName: "actorBio"
                visible: actor.bio !== ""
                Layout.fillWidth: true
                Layout.maximumWidth: 820
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                horizontalAlignment: Text.AlignHCenter
                text: actor.bio
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.palette.textMuted
                font.pixelSize: 14
                lineHeight: 1.5
            }
            Item { Layout.preferredHeight: 16 }

            Spinner {
                objectName: "actorLoading"
                visible: actor.loading
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 48
                Layout.bottomMargin: 48
                width: 40
                height: 40
            }
            ErrorView {
                objectName: "actorError"
                visible: actor.failed && !actor.loaded
                Layout.fillWidth: true
                Layout.preferredHeight: 200
                message: qsTr("common.connection_problem")
                onRetry: actor.retry()
            }
            SectionHeader {
                visible: actor.loaded && actor.titles.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                title: qsTr("actor.filmography")
            }
            // Columns as in every poster grid: as many as fit cards of a sensible size, three at least.
            Flow {
                id: grid
                objectName: "filmography"
                visible: actor.loaded && actor.titles.length > 0
                readonly property int columns: Math.max(3, Math.floor((width + 12) / (150 + 12)))
                readonly property real cardWidth: Math.floor((width - (columns - 1) * 12) / columns)
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 28
                spacing: 12
                Repeater {
                    model: grid.visible ? actor.titles : []
                    delegate: PosterCard {
                        required property var modelData
                        item: modelData
                        watched: LibraryProvider.revision >= 0 && LibraryProvider.isWatched(modelData)
                        width: grid.cardWidth
                        onOpened: (i) => Navigator.open(Routes.detail, { item: i })
                    }
                }
            }
            AppText {
                objectName: "noTitles"
                visible: actor.loaded && !actor.loading && actor.titles.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 40
                Layout.bottomMargin: 40
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("actor.no_titles")
                color: AppTheme.palette.textMuted
            }
        }
    }
}
