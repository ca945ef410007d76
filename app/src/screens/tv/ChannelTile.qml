import QtQuick
import Lumora

// One channel: its logo whole (or the live-TV icon when it has none) above its name.
Rectangle {
    id: tile
    property var channel
    signal tap()

    objectName: "channelTile"
    color: AppTheme.palette.surface
    border.color: AppTheme.palette.divider
    border.width: 1
    radius: 16
    activeFocusOnTab: true
    KeyboardNav.card: true
    Accessible.role: Accessible.Button
    Accessible.name: channel ? channel.name : ""
    Accessible.onPressAction: if (tile.enabled && tile.visible) tile.tap()
    Keys.onReturnPressed: tile.tap()
    Keys.onEnterPressed: tile.tap()
    Keys.onSpacePressed: tile.tap()

    Item {
        id: logoArea
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: name.top }
        anchors { leftMargin: 18; rightMargin: 18; topMargin: 18; bottomMargin: 10 }

        PosterImage {
            objectName: "channelLogo"
            anchors.fill: parent
            visible: tile.channel && tile.channel.logoUrl !== undefined
            url: visible ? tile.channel.logoUrl : ""
            fit: Image.PreserveAspectFit
            radius: 8
            cornerColor: tile.color
        }
        AppIcon {
            objectName: "channelIcon"
            anchors.centerIn: parent
            visible: !tile.channel || tile.channel.logoUrl === undefined
            name: "live_tv"
            size: Math.max(24, Math.min(parent.width, parent.height) * 0.5)
            color: AppTheme.palette.textMuted
        }
    }

    AppText {
        id: name
        objectName: "channelName"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors { leftMargin: 12; rightMargin: 12; bottomMargin: 14 }
        text: tile.channel ? tile.channel.name : ""
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: "transparent"
        border.color: AppTheme.primary
        border.width: 2
        visible: tile.activeFocus
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tap()
    }
}
