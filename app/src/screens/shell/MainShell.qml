import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumora
import "../home"
import "../account"
import "../detail"
import "../browse"
import "../search"

// The five tabs, each page built when first shown and kept alive while another is shown, and the way out of the
// application.
Item {
    id: shell
    property int index: 0
    readonly property alias exitDialog: exitDialog

    readonly property var tabs: [
        { key: "nav.home", icon: "home", hollow: true },
        // The grid's squares and the magnifier are drawn as strokes: their outlined and filled forms are the same.
        { key: "nav.categories", icon: "grid_view", hollow: false },
        { key: "nav.genres", icon: "theater_comedy", hollow: true },
        { key: "nav.search", icon: "search", hollow: false },
        { key: "nav.account", icon: "person", hollow: true }
    ]

    // Back on the root page: home first, then ask before leaving.
    function handleBack() {
        if (index !== 0) {
            index = 0
            return
        }
        exitDialog.open()
    }

    // The banner plays as a title's page would: gate, watched mark, resume and progress.
    DetailScreenState {
        id: bannerPlay
        function playFrom(item) {
            open(item)
            playMain()
        }
    }
    ResumeDialog {
        player: bannerPlay
    }

    // Per-user data follows the session from the first frame on.
    MainShellState {
        id: shellState
    }
    // Once per start, after the first frame: is there a newer release?
    UpdateDialog {
        id: updateDialog
    }
    readonly property alias updateDialog: updateDialog
    Component.onCompleted: {
        shellState.start()
        updateDialog.check.startAfterFirstFrame(shell)
    }

    // Ctrl+F and "/" go to the search field from any tab; a field that takes the key as text keeps it.
    Shortcut {
        sequences: ShellKeys.sequences("search")
        enabled: shell.visible
        onActivated: {
            shell.index = 3
            searchTab.item.focusField()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: shell.index

            HomeScreen {
                objectName: "homeScreen"
                onOpenItem: (item) => Navigator.open(Routes.detail, { item: item })
                onPlayItem: (item) => bannerPlay.playFrom(item)
                onSeeAll: (title, sort) => Navigator.open(Routes.seeAll, { title: title, sort: sort })
                onOpenTv: Navigator.open(Routes.tv)
                unread: NotificationProvider.unread
                onOpenNotifications: Navigator.open(Routes.notifications)
            }
            // The other tabs are built the first time they are shown and kept from then on: the first frame
            // only waits for the home page. Categories and genres are built (and ask for their lists) in the
            // background once the home has been shown, so their first visit is instant.
            TabPage { id: categoriesTab; tab: 1; current: shell.index; page: Component { CategoriesScreen { } } }
            TabPage { id: genresTab; tab: 2; current: shell.index; page: Component { GenresScreen { } } }
            TabPage { id: searchTab; tab: 3; current: shell.index; page: Component { SearchScreen { } } }
            TabPage { tab: 4; current: shell.index; page: Component { AccountScreen { } } }
        }

        // The home is on screen (or has failed): the next quiet moment builds the browse tabs.
        Timer {
            objectName: "prebuildTabs"
            interval: 1000
            running: HomeProvider.ready || HomeProvider.failed
            onTriggered: {
                categoriesTab.prebuild()
                genresTab.prebuild()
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
                    delegate: T.AbstractButton {
                        id: tab
                        Accessible.onPressAction: if (tab.enabled && tab.visible) tab.clicked()
                        required property var modelData
                        required property int index
                        readonly property bool selected: shell.index === index
                        readonly property color tint: selected ? AppTheme.current.tabSelected
                                                               : (hovered ? AppTheme.palette.text
                                                                          : AppTheme.current.tabUnselected)
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        objectName: "tab_" + modelData.icon
                        text: qsTr(modelData.key)
                        checkable: false
                        checked: selected
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.checked: selected
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: shell.index = index

                        contentItem: Item {
                            Column {
                                anchors.centerIn: parent
                                spacing: 2
                                // Filled when selected, outlined otherwise: the icon font has only filled
                                // glyphs, so the outline is the glyph's edge drawn around a fill in the bar's
                                // own colour (a transparent fill draws nothing at all).
                                AppIcon {
                                    objectName: "tabIcon"
                                    readonly property bool outlined: !tab.selected && tab.modelData.hollow
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    name: tab.modelData.icon
                                    size: 24
                                    color: outlined ? AppTheme.current.tabBarBackground : tab.tint
                                    style: outlined ? Text.Outline : Text.Normal
                                    styleColor: tab.tint
                                }
                                AppText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tab.text
                                    font.pixelSize: 12
                                    font.weight: tab.selected ? Font.DemiBold : Font.Normal
                                    color: tab.tint
                                }
                            }
                        }
                        background: Rectangle {
                            color: "transparent"
                            Rectangle {
                                anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
                                width: 28
                                height: 2
                                radius: 1
                                color: AppTheme.primary
                                visible: tab.visualFocus
                            }
                        }
                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: exitDialog
        objectName: "exitDialog"
        heading: qsTr("common.exit_title")
        message: qsTr("common.exit_message")
        cancelText: qsTr("common.stay")
        confirmText: qsTr("common.exit")
        onConfirmed: Qt.quit()
    }
}
