import QtQuick
import QtQuick.Layouts
import Lumora

// The five tabs and their bar; each tab page is kept alive while another is shown.
Item {
    id: shell
    property int index: 0

    readonly property var tabs: [
        { key: "nav.home", icon: "home" },
        { key: "nav.categories", icon: "grid_view" },
        { key: "nav.genres", icon: "theater_comedy" },
        { key: "nav.search", icon: "search" },
        { key: "nav.account", icon: "person" }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: shell.index

            Repeater {
                model: shell.tabs
                delegate: Item {
                    required property var modelData

                    Image {
                        visible: modelData.key === "nav.home"
                        source: "qrc:/Lumora/assets/branding/lumora_wordmark.png"
                        fillMode: Image.PreserveAspectFit
                        height: 28
                        anchors { top: parent.top; topMargin: 8; left: parent.left; leftMargin: 16 }
                    }
                    AppText {
                        anchors.centerIn: parent
                        text: qsTr(modelData.key)
                        font.pixelSize: 28
                        font.weight: Font.Bold
                    }
                }
            }
        }

        // Hairline between the pages and the tab bar.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 0.5
            color: AppTheme.palette.divider
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: AppTheme.current.tabBarBackground

            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: shell.tabs
                    delegate: Item {
                        id: tab
                        required property var modelData
                        required property int index
                        readonly property bool selected: shell.index === index
                        readonly property color tint: selected ? AppTheme.current.tabSelected
                                                               : AppTheme.current.tabUnselected
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Column {
                            anchors.centerIn: parent
                            spacing: 2
                            AppIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: tab.modelData.icon
                                size: 24
                                color: tab.tint
                            }
                            AppText {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: qsTr(tab.modelData.key)
                                font.pixelSize: 12
                                font.weight: tab.selected ? Font.DemiBold : Font.Normal
                                color: tab.tint
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: shell.index = tab.index
                        }
                    }
                }
            }
        }
    }
}
