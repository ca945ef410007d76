import QtQuick
import QtQuick.Layouts
import Lumora

// The featured title, full width: image, a shade into the page, title, facts and two actions.
Item {
    id: root
    required property var item
    signal play(string url, string title)
    signal moreInfo(var item)

    height: 520

    PosterImage {
        anchors.fill: parent
        url: root.item ? (root.item.backdropUrl || root.item.posterUrl || "") : ""
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.45; color: "transparent" }
            GradientStop { position: 0.8; color: Qt.rgba(AppTheme.palette.background.r, AppTheme.palette.background.g, AppTheme.palette.background.b, 0.75) }
            GradientStop { position: 1.0; color: AppTheme.palette.background }
        }
    }

    readonly property var metaTexts: {
        if (!root.item)
            return []
        const texts = [root.item.year !== undefined ? String(root.item.year) : ""]
        if (root.item.certification !== undefined)
            texts.push(root.item.certification)
        texts.push(root.item.durationLabel)
        const genres = root.item.genres || []
        for (let i = 0; i < Math.min(2, genres.length); ++i)
            texts.push(genres[i].name)
        return texts
    }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        spacing: 10

        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.item ? root.item.title : ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 34
            font.weight: Font.Black
        }
        AppText {
            Layout.fillWidth: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.metaTexts.join("   ")
            color: AppTheme.palette.textMuted
            font.pixelSize: 14
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(root.width - 48, 460)
            Layout.maximumWidth: Layout.preferredWidth
            spacing: 12
            FilledButton {
                objectName: "bannerPlay"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon.name: "play_arrow"
                text: qsTr("common.play")
                fill: "white"
                textColor: "#111111"
                onClicked: {
                    const url = root.item ? root.item.primaryStream : undefined
                    if (url !== undefined && url !== "")
                        root.play(url, root.item.title)
                }
            }
            FilledButton {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon.name: "info"
                text: qsTr("common.more_info")
                fill: AppTheme.palette.surfaceAlt
                textColor: AppTheme.palette.text
                onClicked: root.moreInfo(root.item)
            }
        }
    }
}
