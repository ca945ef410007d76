import QtQuick
import Lumora.Player

// The source cannot be played: the message, retry and go back.
Item {
    id: view
    required property Item player

    Rectangle { anchors.fill: parent; color: "black" }
    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 0
        LuIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 56
            color: view.player.muted
        }
        Item { width: 1; height: 14 }
        LuText {
            width: parent.width - 64
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: view.player.label("error")
            color: view.player.muted
            font.family: view.player.fontFamily
            font.pixelSize: 15
        }
        Item { width: 1; height: 18 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            LuTextButton {
                objectName: "retryButton"
                text: view.player.label("retry")
                color: view.player.accent
                fontFamily: view.player.fontFamily
                onClicked: view.player.session.retry()
            }
            LuTextButton {
                objectName: "goBackButton"
                text: view.player.label("goBack")
                color: view.player.muted
                fontFamily: view.player.fontFamily
                onClicked: view.player.close()
            }
        }
    }
}
