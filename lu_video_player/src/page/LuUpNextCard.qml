import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Lumora.Player

// Up-next card, fixed at the right: the next episode's poster and title, its button with the countdown, and
// a close button that stops the automatic advance.
Rectangle {
    id: card
    required property Item player
    readonly property var session: player.session
    LayoutMirroring.enabled: false
    width: 240
    height: column.implicitHeight + 28
    radius: 14
    color: Qt.rgba(0, 0, 0, 0.78)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.12)

    Column {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 8
        LayoutMirroring.enabled: card.player.rtl
        LayoutMirroring.childrenInherit: true
        LuText {
            width: parent.width
            text: card.player.label("upNext")
            color: card.player.muted
            font.family: card.player.fontFamily
            font.pixelSize: 12
        }
        Item {
            visible: card.player.nextPosterUrl !== "" && poster.status !== Image.Error
            width: parent.width
            height: 116
            Image {
                id: poster
                anchors.fill: parent
                source: /^https?:\/\//.test(card.player.nextPosterUrl) ? card.player.nextPosterUrl : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: false
            }
            OpacityMask {
                anchors.fill: parent
                source: poster
                maskSource: Rectangle { width: poster.width; height: poster.height; radius: 8 }
                visible: poster.status === Image.Ready
            }
        }
        LuText {
            visible: card.player.nextTitle !== ""
            width: parent.width
            text: card.player.nextTitle
            font.family: card.player.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            width: parent.width
            height: 38
            T.AbstractButton {
                id: nextButton
                Accessible.onPressAction: if (nextButton.enabled && nextButton.visible) nextButton.clicked()
                objectName: "upNextButton"
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                height: parent.height
                padding: 0
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                text: card.player.label("nextEpisode") + " (" + card.session.countdown + ")"
                Accessible.role: Accessible.Button
                Accessible.name: card.player.label("nextEpisode")
                Keys.onReturnPressed: nextButton.clicked()
                Keys.onEnterPressed: nextButton.clicked()
                onClicked: card.session.goNext()
                background: Rectangle {
                    radius: 9
                    color: nextButton.hovered ? Qt.lighter(card.player.accent, 1.12) : card.player.accent
                    LuFocusRing { visible: nextButton.visualFocus }
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 4
                        LuIcon { name: "play_arrow"; size: 20; anchors.verticalCenter: parent.verticalCenter }
                        LuText {
                            objectName: "upNextLabel"
                            text: nextButton.text
                            font.family: card.player.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
            LuIconButton {
                id: closeButton
                objectName: "upNextClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                size: 18
                text: card.player.label("cancel")
                onClicked: card.session.cancelAutoplay(true)
            }
        }
    }
}
