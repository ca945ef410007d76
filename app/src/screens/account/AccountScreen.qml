import QtQuick
import QtQuick.Layouts
import Lumora
import "../auth"
import "../library"

// The fifth tab: an invitation to sign in for a visitor (also while the launch check runs), the account and its
// entries for a signed-in user. The preferences (appearance, language, playback) are in its bar for everyone and
// among the entries of a signed-in user.
Item {
    id: root
    objectName: "accountScreen"
    readonly property bool signedIn: AuthProvider.isAuthenticated && AuthProvider.user !== undefined
    readonly property alias appearanceSheet: appearance
    readonly property alias languageSheet: language
    readonly property alias playbackSheet: playback
    readonly property alias clearCacheDialog: clearDialog

    function showAppearance() { appearance.open() }
    function showLanguage() { language.open() }
    function showPlayback() { playback.open() }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }

    AccountState {
        id: accountState
        onCacheCleared: Messages.showAuthInfo(qsTr("settings.cache_cleared"))
    }

    Item {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 64
        AppText {
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            text: qsTr("nav.account")
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 4
            FlatIconButton {
                objectName: "appearanceButton"
                icon.name: "brightness_6"
                text: qsTr("settings.appearance")
                onClicked: root.showAppearance()
            }
            FlatIconButton {
                objectName: "languageButton"
                icon.name: "language"
                text: qsTr("settings.language")
                onClicked: root.showLanguage()
            }
            FlatIconButton {
                objectName: "playbackButton"
                icon.name: "play_circle"
                text: qsTr("settings.playback")
                onClicked: root.showPlayback()
            }
        }
    }

    Loader {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        // A kept session that could not be checked is not a visitor: say the service cannot be reached.
        sourceComponent: root.signedIn ? authedView : AuthProvider.checkPending ? unreachableView : guestView
    }

    Component {
        id: unreachableView
        ErrorView {
            objectName: "sessionUnreachable"
            message: qsTr("common.cannot_reach_server")
            onRetry: AuthProvider.retry()
        }
    }

    Component {
        id: guestView
        Item {
            objectName: "guestView"
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 0
                BlockedBanner { }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 88
                    height: 88
                    radius: 44
                    color: AppTheme.palette.surfaceAlt
                    AppIcon {
                        anchors.centerIn: parent
                        name: "person"
                        size: 44
                        color: AppTheme.palette.textMuted
                    }
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    text: qsTr("auth.guest")
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                }
                AppText {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("auth.create_subtitle")
                    color: AppTheme.palette.textMuted
                    lineHeight: 1.3
                }
                AuthButton {
                    objectName: "guestSignIn"
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    text: qsTr("auth.sign_in")
                    onClicked: Navigator.open(Routes.login)
                }
                OutlineButton {
                    objectName: "guestSignUp"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    text: qsTr("auth.sign_up")
                    onClicked: Navigator.open(Routes.registration)
                }
            }
        }
    }

    Component {
        id: authedView
        Flickable {
            id: flick
            objectName: "authedView"
            readonly property var user: AuthProvider.user
            contentWidth: width
            contentHeight: list.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: list
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 720)
                spacing: 0

                RowLayout {
                    spacing: 16
                    Rectangle {
                        width: 64
                        height: 64
                        radius: 32
                        color: AppTheme.primary
                        AppText {
                            objectName: "avatarLetter"
                            anchors.centerIn: parent
                            text: accountState.avatarLetter(flick.user ? flick.user.name : "")
                            color: "white"
                            font.pixelSize: 26
                            font.weight: Font.ExtraBold
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            objectName: "userName"
                            Layout.fillWidth: true
                            text: flick.user ? flick.user.name : ""
                            // Who is signed in, the page's heading for screen readers.
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            Accessible.ignored: text === ""
                            // Start-aligned whatever script the name is in.
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            font.pixelSize: 20
                            font.weight: Font.ExtraBold
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: flick.user ? flick.user.email : ""
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            color: AppTheme.palette.textMuted
                            font.pixelSize: 13
                        }
                    }
                }

                SubscriptionCard {
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    Layout.bottomMargin: 20
                    subscription: flick.user ? flick.user.subscription : undefined
                }

                ContinueWatchingSection { Layout.fillWidth: true }
                FavoritesSection { Layout.fillWidth: true }
                // Titles saved for later: without this section they would appear nowhere.
                FavoritesSection {
                    objectName: "watchlistSection"
                    Layout.fillWidth: true
                    list: LibraryProvider.watchlist
                    iconName: "bookmark"
                    heading: qsTr("library.watchlist")
                }

                Tile { iconName: "edit"; text: qsTr("profile.edit"); onClicked: Navigator.open(Routes.profileEdit) }
                Tile {
                    iconName: "workspace_premium"; text: qsTr("subscription.title")
                    onClicked: Navigator.open(Routes.subscription, { title: qsTr("subscription.title") })
                }
                Tile {
                    iconName: "receipt_long"; text: qsTr("profile.transactions")
                    onClicked: Navigator.open(Routes.transactions, { title: qsTr("profile.transactions") })
                }
                Tile {
                    iconName: "download"; text: qsTr("downloads.title")
                    onClicked: Navigator.open(Routes.downloads, { title: qsTr("downloads.title") })
                }
                Tile {
                    iconName: "support_agent"; text: qsTr("tickets.title")
                    onClicked: Navigator.open(Routes.tickets, { title: qsTr("tickets.title") })
                }
                Tile { iconName: "language"; text: qsTr("settings.language"); onClicked: root.showLanguage() }
                Tile { iconName: "brightness_6"; text: qsTr("settings.appearance"); onClicked: root.showAppearance() }
                Tile { iconName: "play_circle"; text: qsTr("settings.playback"); onClicked: root.showPlayback() }
                Tile {
                    objectName: "clearCacheTile"
                    iconName: "cleaning_services"; text: qsTr("settings.clear_cache")
                    onClicked: clearDialog.open()
                }
                Tile {
                    objectName: "signOutTile"
                    Layout.topMargin: 8
                    iconName: "logout"; text: qsTr("auth.sign_out"); danger: true
                    onClicked: AuthProvider.signOut()
                }
            }
        }
    }

    AppearanceSheet { id: appearance }
    LanguageSheet { id: language }
    PlaybackSheet { id: playback }
    ConfirmDialog {
        id: clearDialog
        objectName: "clearCacheDialog"
        heading: qsTr("settings.clear_cache")
        message: qsTr("settings.clear_cache_confirm")
        confirmText: qsTr("settings.clear_cache")
        onConfirmed: accountState.clearCache()
    }
}
