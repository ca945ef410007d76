import QtQuick
import QtQuick.Controls
import Lumora
import Lumora.Player

// The player as the application opens it (route "player"): the player package's page with the application's
// texts, colours, font and reading direction. A source from the service plays only as an http or https
// address; a downloaded file comes through `localFile` alone. The desktop's media controls, hardware decoding and
// the volume follow the playback preferences as they are when the page opens, and the volume the person sets is
// remembered there.
FocusScope {
    id: page
    // The shell leaves the small player when no player page is in front any more (Main.qml).
    objectName: "playerPage"

    // Inputs. Times in microseconds; `subtitles` are catalogue Subtitle records.
    property string source
    property string localFile
    property string title
    property real startPosition: 0
    property var subtitles: []
    property bool reportsProgress: false
    property bool hasNext: false
    property string nextTitle
    property string nextPosterUrl
    property real introEnd: 0
    property real initialSpeed: 1
    // The subtitle language shown from the start (none when empty): the caller's choice for the title, else the
    // preferred one.
    property string subtitleLanguage: PlaybackPreferences.subtitleLanguage
    property string backdropUrl
    // For the desktop's media controls: an episode's series, season and episode number, and a picture.
    property string seriesTitle
    property int seasonNumber: 0
    property int episodeNumber: 0
    property string artUrl

    signal progress(real position, real duration)
    signal next()
    signal speedPicked(real speed)
    signal subtitlePicked(string language)

    // The root's Escape shortcut stands aside: the player takes Escape itself.
    readonly property bool handlesBackKey: true
    readonly property alias player: player

    focus: true
    StackView.onActivated: player.forceActiveFocus()
    // The engine is disposed before the page's surfaces go.
    StackView.onRemoved: player.session.teardown()

    LuVideoPlayer {
        id: player
        anchors.fill: parent
        focus: true
        source: PlayerAdapter.mediaSource(page.source, page.localFile)
        title: page.title
        startPosition: page.startPosition
        subtitles: PlayerAdapter.toLu(page.subtitles)
        reportsProgress: page.reportsProgress
        hasNext: page.hasNext
        nextTitle: page.nextTitle
        nextPosterUrl: page.nextPosterUrl
        introEnd: page.introEnd
        initialSpeed: page.initialSpeed
        initialVolume: PlaybackPreferences.volume
        initialMuted: PlaybackPreferences.muted
        subtitleLanguage: page.subtitleLanguage
        backdropUrl: page.backdropUrl
        seriesTitle: page.seriesTitle
        seasonNumber: page.seasonNumber
        episodeNumber: page.episodeNumber
        artUrl: page.artUrl
        mediaControls: PlaybackPreferences.mediaControls
        hardwareDecoding: PlaybackPreferences.hardwareDecoding
        labels: PlayerAdapter.labels()
        theme: PlayerAdapter.theme
        speeds: PlayerAdapter.speeds
        fontFamily: AppTheme.fontFamily
        rtl: L10n.rtl
        // The one window shrinks to the small player and back (AppWindow keeps where it was).
        miniAvailable: true
        mini: AppWindow.mini
        onMiniToggled: {
            if (AppWindow.mini)
                AppWindow.leaveMini()
            else
                AppWindow.enterMini(L10n.rtl)
        }

        onProgress: (position, duration) => page.progress(position, duration)
        onNext: page.next()
        onSpeedPicked: (speed) => page.speedPicked(speed)
        onVolumePicked: (level, muted) => PlaybackPreferences.rememberVolume(level, muted)
        onSubtitlePicked: (language) => page.subtitlePicked(language)
        onCloseRequested: {
            if (page.StackView.view && page.StackView.view.depth > 1)
                page.StackView.view.pop()
        }
    }
}
