import QtQuick
import QtQuick.Templates as T
import Lumora

// A cast member: round photo, name and, when known, the character; opens the person's page.
T.AbstractButton {
    id: tile
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.clicked()
    objectName: "castTile"
    required property var member
    readonly property bool hasCharacter: member.character !== undefined && member.character !== ""

    implicitWidth: 80
    implicitHeight: column.implicitHeight
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    KeyboardNav.card: true
    text: member.name
    Accessible.name: text
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()
    onClicked: Navigator.open(Routes.actor, { actorId: member.id, name: member.name,
                                        photoUrl: member.photoUrl !== undefined ? member.photoUrl : "" })

    contentItem: Column {
        id: column
        spacing: 8
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 76
            radius: 38
            color: "transparent"
            border.width: tile.visualFocus || tile.hovered ? 2 : 0
            border.color: tile.visualFocus ? AppTheme.palette.text : AppTheme.primary
            PosterImage {
                anchors.centerIn: parent
                width: 72
                height: 72
                radius: 36
                url: tile.member.photoUrl !== undefined ? tile.member.photoUrl : ""
            }
        }
        AppText {
            objectName: "castName"
            width: tile.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.member.name
            elide: Text.ElideRight
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        AppText {
            objectName: "castCharacter"
            visible: tile.hasCharacter
            width: tile.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.hasCharacter ? tile.member.character : ""
            elide: Text.ElideRight
            font.pixelSize: 11
            color: AppTheme.palette.textMuted
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
