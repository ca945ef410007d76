import QtQuick
import QtQuick.Layouts
import Lumora

// The wordmark, then live TV and notifications with the unread badge.
Item {
    id: root
    property int unread: 0
    signal openTv()
    signal openNotifications()

    implicitHeight: 56

    RowLayout {
        anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 8 }
        spacing: 10

        Image {
            source: "qrc:/Lumora/assets/branding/lumora_wordmark.png"
            fillMode: Image.PreserveAspectFit
            Layout.preferredHeight: 26
            Layout.preferredWidth: 26 * sourceSize.width / Math.max(1, sourceSize.height)
            smooth: true
            mipmap: true
        }
        Item { Layout.fillWidth: true }
        RoundIconButton {
            icon.name: "live_tv"
            text: qsTr("tv.title")
            onClicked: root.openTv()
        }
        RoundIconButton {
            icon.name: "notifications"
            text: qsTr("notifications.title")
            onClicked: root.openNotifications()

            Rectangle {
                objectName: "unreadBadge"
                visible: root.unread > 0
                anchors { top: parent.top; right: parent.right; topMargin: -3; rightMargin: -3 }
                width: Math.max(18, badgeText.implicitWidth + 8)
                height: 18
                radius: 9
                color: AppTheme.primary
                AppText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.unread >= 10 ? "9+" : String(root.unread)
                    color: "white"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.family: "Inter"
                }
            }
        }
    }
}
