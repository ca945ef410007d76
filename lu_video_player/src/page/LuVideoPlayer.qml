import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Lumora.Player

// The full-page player: one source from open to close. The state (LuVideoPlayerState) holds every rule; this
// page lays out the video, the loading and error views, the controls and the transient indicators. Texts,
// colours, fonts and the reading direction come from the caller.
FocusScope {
    id: page

    // Inputs, fixed for the page's life. Times in microseconds.
    property string source
    property string title
    property real startPosition: 0
    property var subtitles: []
    property bool reportsProgress: false
    property bool hasNext: false
    property string nextTitle
    property string nextPosterUrl
    property real introEnd: 0
    property real initialSpeed: 1
    // Where the volume starts (0-1) and whether muted; the subtitle language shown from the start (none if empty).
    property real initialVolume: 1
    property bool initialMuted: false
    property string subtitleLanguage
    property string backdropUrl
    // What the desktop's media controls show besides the title: an episode's series, season and episode numbers
    // (0 when not known), and a picture (http, https or a local file).
    property string seriesTitle
    property int seasonNumber: 0
    property int episodeNumber: 0
    property string artUrl
    // Settings, from the caller: the desktop's media controls (MPRIS) for this page, off unless asked for; and
    // hardware decoding, "auto" (the graphics hardware where it can decode, software elsewhere) or "off".
    property bool mediaControls: false
    property string hardwareDecoding: "auto"
    // Presentation, from the caller: texts (LuPlayerLabels or an object with the same keys), colours
    // (LuPlayerTheme), the speed choices, the interface font and whether the interface reads right to left.
    property var labels: LuPlayerDefaults.labels
    property var theme: LuPlayerDefaults.theme
    property var speeds: LuPlayerDefaults.speeds
    property string fontFamily
    property bool rtl: false
    // The small player: whether the caller offers one (a button and a key ask for it through miniToggled), and
    // whether the page is showing as one now.
    property bool miniAvailable: false
    property bool mini: false

    // To the caller.
    signal progress(real position, real duration)
    signal next()
    signal speedPicked(real speed)
    signal volumePicked(real level, bool muted)
    signal subtitlePicked(string language)
    signal closeRequested()
    signal miniToggled()

    // The root's Escape shortcut stands aside: Escape first leaves full screen here.
    readonly property bool handlesBackKey: true
    readonly property alias session: session
    readonly property alias settingsSheet: settingsSheet

    readonly property color accent: theme.accent
    readonly property color muted: theme.textMuted
    // Overlay animation value: 1 shown, 0 hidden.
    property real ui: session.controlsVisible ? 1 : 0
    Behavior on ui {
        NumberAnimation {
            duration: 260
            easing.type: session.controlsVisible ? Easing.OutCubic : Easing.InCubic
        }
    }
    // Seek ripple fade, 1 to 0 over 700 ms on every flash.
    property real ripple: 0
    NumberAnimation {
        id: rippleFade
        target: page
        property: "ripple"
        from: 1
        to: 0
        duration: 700
    }

    // A label by its key; a caller's object may leave keys out.
    function label(key) {
        const text = labels ? labels[key] : undefined
        return text === undefined || text === null ? LuPlayerDefaults.labels[key] : text
    }

    // On a stack the page leaves it; anywhere else its owner closes it.
    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
        else
            closeRequested()
    }

    function openSettings() {
        settingsSheet.currentSpeed = session.speed
        settingsSheet.currentSubtitle = session.subtitleIndex
        session.settingsOpened()
        settingsSheet.open()
    }

    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true
    focus: true
    Keys.onPressed: (event) => { event.accepted = session.onKey(event.key, event.modifiers) }

    LuVideoPlayerState {
        id: session
        source: page.source
        startPosition: page.startPosition
        subtitles: page.subtitles
        reportsProgress: page.reportsProgress
        hasNext: page.hasNext
        introEnd: page.introEnd
        initialSpeed: page.initialSpeed
        initialVolume: page.initialVolume
        initialMuted: page.initialMuted
        subtitleLanguage: page.subtitleLanguage
        miniAvailable: page.miniAvailable
        mini: page.mini
        onMiniToggleRequested: page.miniToggled()
        hardwareDecoding: page.hardwareDecoding
        mediaControls: page.mediaControls
        title: page.title
        seriesTitle: page.seriesTitle
        seasonNumber: page.seasonNumber
        episodeNumber: page.episodeNumber
        artUrl: page.artUrl
        speeds: page.speeds

        onProgress: (position, duration) => page.progress(position, duration)
        onNextRequested: page.next()
        onSpeedPicked: (speed) => page.speedPicked(speed)
        onVolumePicked: (level, muted) => page.volumePicked(level, muted)
        onSubtitlePicked: (language) => page.subtitlePicked(language)
        onCloseRequested: page.close()
        onRippleFlashed: rippleFade.restart()
        onFullscreenRequested: (on) => {
            const w = page.Window.window
            if (!w)
                return
            if (on)
                w.showFullScreen()
            else if (w.visibility === Window.FullScreen)
                w.showNormal()
        }
        onRaiseRequested: {
            const w = page.Window.window
            if (!w)
                return
            if (w.visibility === Window.Minimized || w.visibility === Window.Hidden)
                w.showNormal()
            w.raise()
            w.requestActivate()
        }
    }
    // Full screen taken or left by other means (the window's own key, the window manager): the button follows.
    Connections {
        target: page.Window.window
        function onVisibilityChanged(visibility) {
            if (page.mini || visibility === Window.Hidden || visibility === Window.Minimized)
                return
            if ((visibility === Window.FullScreen) !== session.fullscreen)
                session.toggleFullscreen()
        }
    }
    Component.onCompleted: {
        if (page.Window.window && page.Window.window.visibility === Window.FullScreen)
            session.toggleFullscreen()
        session.start()
    }
    // Keys go to the page as soon as it is the top page.
    StackView.onActivated: page.forceActiveFocus()
    // The engine is disposed before the video surface goes (teardown runs once, whichever comes first).
    StackView.onRemoved: session.teardown()
    Component.onDestruction: session.teardown()

    // The surface exists from the start: the engine loads only once its renderer is ready. It paints under the
    // scene, black until there is video, so nothing opaque may lie beneath it.
    MpvVideoItem {
        anchors.fill: parent
        engine: session.engine
    }
    // Application brightness: the drag on the start half dims the picture.
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: (1 - session.brightness) * 0.9
        visible: opacity > 0
    }

    LuLoadingView {
        player: page
        anchors.fill: parent
        visible: !session.ready && !session.hasError
    }

    LuErrorView {
        objectName: "errorView"
        player: page
        anchors.fill: parent
        visible: session.hasError
    }

    Item {
        objectName: "playerView"
        anchors.fill: parent
        visible: session.ready && !session.hasError && !page.mini

        LuGestureLayer {
            player: page
            anchors.fill: parent
        }
        LuSeekRipple {
            anchors.fill: parent
            visible: page.ripple > 0
            value: page.ripple
            forward: session.rippleForward
            seconds: session.rippleSeconds
            fontFamily: page.fontFamily
        }
        LuIndicators {
            player: page
            anchors.fill: parent
        }
        LuControlsOverlay {
            objectName: "overlay"
            player: page
            anchors.fill: parent
            opacity: page.ui
            visible: opacity > 0
            enabled: session.controlsVisible
        }
        LuSkipIntroButton {
            objectName: "skipIntroButton"
            player: page
            visible: session.showSkipIntro && !session.locked
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 120
        }
        LuUpNextCard {
            objectName: "upNextCard"
            player: page
            visible: session.showUpNext && session.countdown > 0 && !session.locked
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 110
        }
    }

    LuMiniControls {
        objectName: "miniControls"
        player: page
        anchors.fill: parent
        visible: page.mini
    }

    // Any movement of the mouse shows the controls; the pointer hides with them.
    MouseArea {
        anchors.fill: parent
        enabled: !page.mini
        acceptedButtons: Qt.NoButton
        hoverEnabled: true
        cursorShape: session.ready && !session.controlsVisible ? Qt.BlankCursor : Qt.ArrowCursor
        onPositionChanged: session.onPointerMoved()
    }

    LuSettingsSheet {
        id: settingsSheet
        theme: page.theme
        labels: page.labels
        speeds: page.speeds
        fontFamily: page.fontFamily
        rtl: page.rtl
        subtitles: session.subtitles
        onSpeedPicked: (speed) => session.setSpeed(speed)
        onSubtitlePicked: (index) => session.selectSubtitle(index)
        onClosed: {
            session.settingsClosed()
            page.forceActiveFocus()
        }
    }
}
