import QtQuick
import Lumora.Player

// Back, the title, and the next-episode, settings and lock buttons at the reading direction's end.
Item {
    id: bar
    required property Item player
    readonly property var session: player.session
    height: 48

    LuIconButton {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        iconName: bar.player.rtl ? "arrow_forward" : "arrow_back"
        text: bar.player.label("goBack")
        onClicked: bar.player.close()
    }
    LuText {
        anchors.left: backButton.right
        anchors.leftMargin: 6
        anchors.right: actions.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: bar.player.title
        // What plays, for screen readers too.
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font.family: bar.player.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        LuIconButton {
            objectName: "nextButton"
            visible: bar.player.hasNext
            iconName: bar.player.rtl ? "skip_previous" : "skip_next"
            size: 24
            text: bar.player.label("nextEpisode")
            onClicked: bar.session.goNext()
        }
        LuIconButton {
            objectName: "settingsButton"
            iconName: "tune"
            text: bar.player.label("settings")
            onClicked: bar.player.openSettings()
        }
        LuIconButton {
            objectName: "lockButton"
            iconName: "lock_open"
            text: bar.player.label("lock")
            onClicked: bar.session.lock()
        }
    }
}
