import QtQuick
import Lumora.Player

// Until the first frame: the backdrop dimmed, a spinner and the title.
Item {
    id: view
    required property Item player

    Rectangle { anchors.fill: parent; color: "black" }
    Image {
        anchors.fill: parent
        source: /^https?:\/\//.test(view.player.backdropUrl) ? view.player.backdropUrl : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.55
        visible: view.player.backdropUrl !== ""
    }
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 18
        LuSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            color: view.player.accent
        }
        LuText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: view.player.title
            font.family: view.player.fontFamily
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        // The service is still making this video: say so, so the wait does not look like a hang.
        LuText {
            objectName: "preparingText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: view.player.session.preparing && text !== ""
            text: view.player.label("preparing") || ""
            font.family: view.player.fontFamily
            font.pixelSize: 13
            opacity: 0.8
            wrapMode: Text.Wrap
        }
    }
}
