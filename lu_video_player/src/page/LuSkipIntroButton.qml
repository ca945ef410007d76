import QtQuick
import QtQuick.Templates as T
import Lumora.Player

// Skip intro: fixed at the right, above the bottom bar, in every language.
T.AbstractButton {
    id: button
    Accessible.onPressAction: if (button.enabled && button.visible) button.clicked()
    required property Item player
    LayoutMirroring.enabled: false
    text: player.label("skipIntro")
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 22
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    onClicked: player.session.skipIntro()

    background: Rectangle {
        radius: 10
        color: Qt.rgba(0, 0, 0, button.hovered ? 0.85 : 0.72)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.35)
        LuFocusRing { visible: button.visualFocus }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            LuIcon { name: "fast_forward"; size: 18; anchors.verticalCenter: parent.verticalCenter }
            LuText {
                text: button.text
                font.family: button.player.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
