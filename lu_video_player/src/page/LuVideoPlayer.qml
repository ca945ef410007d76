import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Lumora

// The full-page player: one source from open to close. The session (LuVideoPlayerState) holds every rule; this
// page lays out the video, the loading and error views, the controls and the transient indicators.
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
    property string backdropUrl
    property var labels: PlayerAdapter.labels()
    property var theme: PlayerAdapter.theme
    property var speeds: PlayerAdapter.speeds

    // To the caller.
    signal progress(real position, real duration)
    signal next()
    signal speedPicked(real speed)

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

    focus: true
    Keys.onPressed: (event) => { event.accepted = session.onKey(event.key, event.modifiers) }

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    LuVideoPlayerState {
        id: session
        source: page.source
        title: page.title
        startPosition: page.startPosition
        subtitles: page.subtitles
        reportsProgress: page.reportsProgress
        hasNext: page.hasNext
        nextTitle: page.nextTitle
        nextPosterUrl: page.nextPosterUrl
        introEnd: page.introEnd
        initialSpeed: page.initialSpeed
        backdropUrl: page.backdropUrl
        labels: page.labels
        theme: page.theme
        speeds: page.speeds

        onProgress: (position, duration) => page.progress(position, duration)
        onNextRequested: page.next()
        onSpeedPicked: (speed) => page.speedPicked(speed)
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
    }
    Component.onCompleted: session.start()
    // Keys go to the page as soon as it is the top page.
    StackView.onActivated: page.forceActiveFocus()
    // The engine is disposed before the video surface goes (teardown runs once, whichever comes first).
    StackView.onRemoved: session.teardown()
    Component.onDestruction: session.teardown()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // The surface exists from the start: the engine loads only once its renderer is ready.
    MpvVideoItem {
        id: video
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

    // ---- Loading view ----
    Item {
        id: loadingView
        anchors.fill: parent
        visible: !session.ready && !session.hasError
        Rectangle { anchors.fill: parent; color: "black" }
        Image {
            anchors.fill: parent
            source: /^https?:\/\//.test(page.backdropUrl) ? page.backdropUrl : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: 0.55
            visible: page.backdropUrl !== ""
        }
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            spacing: 18
            Spinner {
                width: 46
                height: 46
                anchors.horizontalCenter: parent.horizontalCenter
                color: page.accent
            }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.title
                color: "white"
                font.pixelSize: 14
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // ---- Error view ----
    Item {
        id: errorView
        objectName: "errorView"
        anchors.fill: parent
        visible: session.hasError
        Rectangle { anchors.fill: parent; color: "black" }
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 0
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                size: 56
                color: page.muted
            }
            Item { width: 1; height: 14 }
            AppText {
                width: parent.width - 64
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.labels.error
                color: page.muted
                font.pixelSize: 15
            }
            Item { width: 1; height: 18 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                TextButton {
                    objectName: "retryButton"
                    text: page.labels.retry
                    color: page.accent
                    onClicked: session.retry()
                }
                TextButton {
                    text: page.labels.goBack
                    color: page.muted
                    onClicked: page.close()
                }
            }
        }
    }

    // ---- Player view ----
    Item {
        id: playerView
        objectName: "playerView"
        anchors.fill: parent
        visible: session.ready && !session.hasError

        // Every tap no control takes toggles the overlay; a quick second tap on a half is a seek instead.
        MouseArea {
            anchors.fill: parent
            visible: session.locked
            onClicked: session.onTapScreen()
        }

        // Gesture layer: start and end halves in reading order.
        Row {
            id: gestures
            anchors.fill: parent
            visible: !session.locked
            Repeater {
                model: 2
                GestureHalf {
                    required property int index
                    width: gestures.width / 2
                    height: gestures.height
                    isEnd: index === 1
                }
            }
        }

        LuSeekRipple {
            anchors.fill: parent
            visible: page.ripple > 0
            value: page.ripple
            forward: session.rippleForward
            seconds: session.rippleSeconds
        }

        // Double-speed badge, 70 % of the way up from the centre.
        Rectangle {
            visible: session.boosting
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height / 2 * 0.3 - height / 2
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.6)
            width: boostRow.implicitWidth + 28
            height: boostRow.implicitHeight + 14
            Row {
                id: boostRow
                anchors.centerIn: parent
                spacing: 6
                AppIcon { name: "fast_forward"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                AppText {
                    text: "2×"
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.ExtraBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        LuValueIndicator {
            anchors.centerIn: parent
            visible: session.hudBrightness !== undefined || session.hudVolume !== undefined
            color: page.accent
            value: session.hudBrightness !== undefined ? session.hudBrightness
                                                       : (session.hudVolume !== undefined ? session.hudVolume : 0)
            icon: session.hudBrightness !== undefined ? "brightness_6"
                                                      : (session.hudVolume === 0 ? "volume_off" : "volume_up")
        }

        Spinner {
            width: 46
            height: 46
            anchors.centerIn: parent
            visible: session.buffering
            color: page.accent
        }

        // ---- Overlay ----
        Item {
            id: overlay
            objectName: "overlay"
            anchors.fill: parent
            opacity: page.ui
            visible: opacity > 0
            enabled: session.controlsVisible

            // Locked: only the unlock button, at the left edge whatever the reading direction.
            Item {
                anchors.fill: parent
                visible: session.locked
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                GlassIcon {
                    objectName: "unlockButton"
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "lock"
                    onTapped: session.unlock()
                }
                AppText {
                    anchors.left: parent.left
                    anchors.leftMargin: 18 + 44 + 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.labels.locked
                    color: page.muted
                    font.pixelSize: 13
                }
            }

            Item {
                anchors.fill: parent
                visible: !session.locked

                // Shade for legibility at the top and the bottom.
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.7) }
                        GradientStop { position: 0.28; color: "transparent" }
                        GradientStop { position: 0.58; color: "transparent" }
                        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.82) }
                    }
                }

                // Top bar, sliding 24 px up as it fades.
                Item {
                    id: topBar
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 6 + (1 - page.ui) * -24
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    height: 48
                    GlassIcon {
                        id: backButton
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        icon: L10n.rtl ? "arrow_forward" : "arrow_back"
                        onTapped: page.close()
                    }
                    AppText {
                        anchors.left: backButton.right
                        anchors.leftMargin: 6
                        anchors.right: topActions.left
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.title
                        color: "white"
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Row {
                        id: topActions
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        GlassIcon {
                            objectName: "nextButton"
                            visible: page.hasNext
                            icon: L10n.rtl ? "skip_previous" : "skip_next"
                            size: 24
                            onTapped: session.goNext()
                        }
                        GlassIcon {
                            objectName: "settingsButton"
                            icon: "tune"
                            onTapped: page.openSettings()
                        }
                        GlassIcon {
                            objectName: "lockButton"
                            icon: "lock_open"
                            onTapped: session.lock()
                        }
                    }
                }

                // Centre controls.
                Row {
                    anchors.centerIn: parent
                    spacing: 36
                    GlassIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "replay_10"
                        size: 30
                        onTapped: session.flashSeek(false)
                    }
                    Item {
                        id: playButton
                        objectName: "playButton"
                        width: 74
                        height: 74
                        anchors.verticalCenter: parent.verticalCenter
                        RectangularGlow {
                            anchors.fill: playCircle
                            glowRadius: 13
                            spread: 0.2
                            cornerRadius: 37 + glowRadius
                            color: page.theme.accentSoft
                        }
                        Rectangle {
                            id: playCircle
                            anchors.fill: parent
                            radius: 37
                            color: page.accent
                            scale: playArea.pressed ? 0.94 : (playArea.containsMouse ? 1.04 : 1)
                            Behavior on scale { NumberAnimation { duration: 120 } }
                        }
                        AppIcon {
                            id: playIcon
                            anchors.centerIn: parent
                            name: session.playing ? "pause" : "play_arrow"
                            size: 42
                            color: "white"
                            onNameChanged: playPop.restart()
                            NumberAnimation on scale {
                                id: playPop
                                running: false
                                from: 0.6
                                to: 1
                                duration: 180
                            }
                        }
                        MouseArea {
                            id: playArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: session.togglePlay()
                        }
                    }
                    GlassIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "forward_10"
                        size: 30
                        onTapped: session.flashSeek(true)
                    }
                }

                // Bottom bar, sliding 24 px down as it fades.
                Column {
                    id: bottomBar
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                    anchors.bottomMargin: 6 - (1 - page.ui) * 24
                    spacing: 0

                    LuProgressBar {
                        objectName: "progressBar"
                        width: parent.width
                        position: session.position
                        duration: session.duration
                        buffer: session.buffer
                        activeColor: page.accent
                        glowColor: page.theme.accentSoft
                        onSeek: (target) => session.seekTo(target)
                        onDragStarted: session.beginScrub()
                        onDragEnded: session.endScrub()
                    }
                    Item {
                        width: parent.width
                        height: 44
                        Row {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            LuTabularText {
                                objectName: "positionLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                text: LuFormat.duration(session.position)
                                color: "white"
                                pixelSize: 13
                                weight: Font.DemiBold
                            }
                            // The separator stands apart so right-to-left rows keep it between the two times.
                            AppText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "  /  "
                                color: page.muted
                                font.pixelSize: 13
                            }
                            LuTabularText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: LuFormat.duration(session.duration)
                                color: page.muted
                                pixelSize: 13
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            VolumeSlider {
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Item { width: 4; height: 1 }
                            GlassIcon {
                                objectName: "subtitleButton"
                                visible: session.subtitles.length > 0
                                icon: session.subtitleIndex === -1 ? "closed_caption_disabled" : "closed_caption"
                                size: 24
                                onTapped: session.quickToggleSubtitle()
                            }
                            GlassIcon {
                                objectName: "muteButton"
                                icon: session.volume !== 0 ? "volume_up" : "volume_off"
                                onTapped: session.toggleMute()
                            }
                            GlassIcon {
                                objectName: "fullscreenButton"
                                icon: session.fullscreen ? "fullscreen_exit" : "fullscreen"
                                size: 24
                                onTapped: session.toggleFullscreen()
                            }
                        }
                    }
                }
            }
        }

        // Skip intro: fixed at the right, above the bottom bar.
        Rectangle {
            objectName: "skipIntroButton"
            visible: session.showSkipIntro && !session.locked
            LayoutMirroring.enabled: false
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 120
            width: skipRow.implicitWidth + 32
            height: skipRow.implicitHeight + 22
            radius: 10
            color: Qt.rgba(0, 0, 0, skipArea.containsMouse ? 0.85 : 0.72)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.35)
            Row {
                id: skipRow
                anchors.centerIn: parent
                spacing: 6
                AppIcon { name: "fast_forward"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                AppText {
                    text: page.labels.skipIntro
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: skipArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: session.skipIntro()
            }
        }

        // Up-next card: fixed at the right.
        Rectangle {
            id: upNextCard
            objectName: "upNextCard"
            visible: session.showUpNext && session.countdown > 0 && !session.locked
            LayoutMirroring.enabled: false
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 110
            width: 240
            height: cardColumn.implicitHeight + 28
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.78)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
            Column {
                id: cardColumn
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8
                LayoutMirroring.enabled: L10n.rtl
                LayoutMirroring.childrenInherit: true
                AppText {
                    width: parent.width
                    text: page.labels.upNext
                    color: page.muted
                    font.pixelSize: 12
                }
                Item {
                    visible: page.nextPosterUrl !== "" && nextPoster.status !== Image.Error
                    width: parent.width
                    height: 116
                    Image {
                        id: nextPoster
                        anchors.fill: parent
                        source: /^https?:\/\//.test(page.nextPosterUrl) ? page.nextPosterUrl : ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: false
                    }
                    OpacityMask {
                        anchors.fill: parent
                        source: nextPoster
                        maskSource: Rectangle { width: nextPoster.width; height: nextPoster.height; radius: 8 }
                        visible: nextPoster.status === Image.Ready
                    }
                }
                AppText {
                    visible: page.nextTitle !== ""
                    width: parent.width
                    text: page.nextTitle
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    width: parent.width
                    height: 38
                    Rectangle {
                        objectName: "upNextButton"
                        anchors.left: parent.left
                        anchors.right: closeCard.left
                        anchors.rightMargin: 8
                        height: parent.height
                        radius: 9
                        color: nextArea.containsMouse ? Qt.lighter(page.accent, 1.12) : page.accent
                        Row {
                            anchors.centerIn: parent
                            spacing: 4
                            AppIcon { name: "play_arrow"; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                            AppText {
                                objectName: "upNextLabel"
                                text: page.labels.nextEpisode + " (" + session.countdown + ")"
                                color: "white"
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        MouseArea {
                            id: nextArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: session.goNext()
                        }
                    }
                    AppIcon {
                        id: closeCard
                        objectName: "upNextClose"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "close"
                        size: 22
                        color: page.muted
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -4
                            cursorShape: Qt.PointingHandCursor
                            onClicked: session.cancelAutoplay(true)
                        }
                    }
                }
            }
        }
    }

    // Any movement of the mouse shows the controls; the pointer hides with them.
    MouseArea {
        anchors.fill: parent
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
        subtitles: session.subtitles
        onSpeedPicked: (speed) => session.setSpeed(speed)
        onSubtitlePicked: (index) => session.selectSubtitle(index)
        onClosed: {
            session.settingsClosed()
            page.forceActiveFocus()
        }
    }

    function openSettings() {
        settingsSheet.currentSpeed = session.speed
        settingsSheet.currentSubtitle = session.subtitleIndex
        session.settingsOpened()
        settingsSheet.open()
    }

    // ---- Pieces ----
    // A round glass button: white at 8 %, a hairline border, the icon in white.
    component GlassIcon: Rectangle {
        id: glass
        property string icon
        property real size: 22
        signal tapped()
        width: size + 18
        height: size + 18
        radius: width / 2
        color: Qt.rgba(1, 1, 1, glassArea.pressed ? 0.18 : (glassArea.containsMouse ? 0.14 : 0.08))
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        AppIcon {
            anchors.centerIn: parent
            name: glass.icon
            size: glass.size
            color: "white"
        }
        MouseArea {
            id: glassArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: glass.tapped()
        }
    }

    component VolumeSlider: Slider {
        id: slider
        width: 96
        height: 24
        from: 0
        to: 1
        value: session.volume
        padding: 0
        onMoved: session.setVolumeFromSlider(value)
        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - 1.5
            width: slider.availableWidth
            height: 3
            Rectangle {
                anchors.fill: parent
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.24)
            }
            Rectangle {
                x: slider.mirrored ? parent.width - width : 0
                width: slider.visualPosition * parent.width * (slider.mirrored ? -1 : 1) + (slider.mirrored ? parent.width : 0)
                height: parent.height
                radius: 1.5
                color: page.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 12
            height: 12
            radius: 6
            color: "white"
            layer.enabled: true
            layer.effect: DropShadow {
                radius: slider.pressed ? 6 : 1
                samples: 13
                color: "#80000000"
            }
        }
    }

    // One half of the gesture layer: double tap seeks, vertical drag sets brightness (start) or volume (end),
    // long press plays at double speed; a single tap toggles the overlay.
    component GestureHalf: MouseArea {
        id: half
        property bool isEnd: false
        property real lastY: 0
        property real pressY: 0
        property bool dragging: false
        property bool held: false
        acceptedButtons: Qt.LeftButton
        pressAndHoldInterval: 500
        Timer {
            id: singleTap
            interval: 250
            onTriggered: session.onTapScreen()
        }
        onPressed: (mouse) => {
            pressY = mouse.y
            lastY = mouse.y
            dragging = false
            held = false
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            if (!dragging && Math.abs(mouse.y - pressY) > 12) {
                dragging = true
                lastY = mouse.y
                return
            }
            if (dragging && !held) {
                session.onVerticalDrag(mouse.y - lastY, isEnd)
                lastY = mouse.y
            }
        }
        onPressAndHold: {
            if (dragging)
                return
            held = true
            session.startBoost()
        }
        onReleased: {
            if (held)
                session.endBoost()
        }
        onClicked: {
            if (dragging || held)
                return
            singleTap.restart()
        }
        onDoubleClicked: {
            singleTap.stop()
            // The start half in reading order seeks back.
            session.flashSeek(isEnd)
        }
    }
}
