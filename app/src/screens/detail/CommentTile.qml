import QtQuick
import QtQuick.Layouts
import Lumora

// One comment: the author's initial, name and spoiler label, then the body, or the veil over a spoiler. Names and
// bodies are other people's words: plain text, long words wrapped, each read in its own direction.
Item {
    id: tile
    objectName: "commentTile"
    required property var comment
    property bool revealed: false
    readonly property bool veiled: comment.isSpoiler && !revealed

    // Read as "author: words"; a veiled one says it is a spoiler, and its veil is the button inside.
    Accessible.role: Accessible.ListItem
    Accessible.name: comment.name + ": " + (veiled ? qsTr("comments.spoiler") : comment.body)

    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16; topMargin: 8 }
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: AppTheme.palette.surfaceAlt
            AppText {
                objectName: "avatarLetter"
                anchors.centerIn: parent
                text: tile.comment.name.length > 0 ? tile.comment.name.charAt(0).toUpperCase() : "?"
                font.weight: Font.Bold
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppText {
                    objectName: "authorName"
                    Layout.fillWidth: !spoilerLabel.visible
                    Layout.maximumWidth: row.width - 60
                    text: tile.comment.name
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
                Rectangle {
                    id: spoilerLabel
                    objectName: "spoilerLabel"
                    visible: tile.comment.isSpoiler
                    implicitWidth: spoilerText.implicitWidth + 12
                    implicitHeight: spoilerText.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.2)
                    AppText {
                        id: spoilerText
                        anchors.centerIn: parent
                        text: qsTr("comments.spoiler")
                        color: AppTheme.primary
                        font.pixelSize: 10
                        font.weight: Font.Bold
                    }
                }
                Item { Layout.fillWidth: spoilerLabel.visible }
            }
            // One item that swaps its content: the layout did not move a body that was hidden at first and
            // shown later, and kept the veil's height.
            Loader {
                Layout.fillWidth: true
                sourceComponent: tile.veiled ? veilComponent : bodyComponent
            }
        }
    }

    Component {
        id: bodyComponent
        AppText {
            objectName: "commentBody"
            text: tile.comment.body
            // Reset to the natural alignment: the body's own first letters decide, not the page.
            horizontalAlignment: undefined
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: 14
            lineHeight: 1.35
        }
    }
    Component {
        id: veilComponent
        SpoilerVeil {
            onClicked: tile.revealed = true
        }
    }
}
