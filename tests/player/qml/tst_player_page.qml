import QtQuick
import QtQuick.Controls
import QtTest
import Lumora.Player

Item {
    id: root
    width: 1280
    height: 720
    property bool rtl: false
    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
    }

    Component {
        id: playerPage
        LuVideoPlayer {
            rtl: root.rtl
            labels: ({ goBack: "Go back", mute: "Mute", unmute: "Unmute", retry: "Try again" })
        }
    }

    TestCase {
        name: "PlayerPage"
        when: windowShown

        function find(item, name) {
            return findChild(item, name)
        }

        function openPlayer(props) {
            const page = stack.push(playerPage, props)
            verify(page)
            return page
        }

        function shoot(page, name) {
            if (fixture.screenshotDir === "")
                return
            const image = grabImage(root)
            image.save(fixture.screenshotDir + "/" + name + ".png")
        }

        function cleanup() {
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            wait(50)
        }

        // A source that answers 503 with Retry-After is being made: the page waits with its spinner and says so,
        // tries again, and plays once the video is there; one that never gets ready ends on the error view.
        function test_waits_for_a_video_being_prepared() {
            const page = openPlayer({ source: fixture.preparingUrl, title: "Episode 1",
                                      labels: { preparing: "Getting this video ready", retry: "Try again" } })
            tryVerify(() => page.session.preparing, 10000)
            verify(find(page, "preparingText").visible)
            verify(!find(page, "errorView").visible)
            tryVerify(() => page.session.ready, 20000)
            verify(!page.session.preparing)
            verify(!page.session.hasError)
            tryVerify(() => page.session.position > 500000, 10000)
        }
        function test_a_video_never_prepared_ends_on_the_error_view() {
            const page = openPlayer({ source: fixture.neverReadyUrl, title: "Episode 2" })
            tryVerify(() => page.session.preparing, 10000)
            tryVerify(() => page.session.hasError, 30000)
            verify(!page.session.preparing)
            verify(find(page, "errorView").visible)
        }

        function test_plays_a_local_file_with_subtitles_and_the_next_card() {
            let nextCalls = 0
            const page = openPlayer({
                source: fixture.clipPath,
                title: "Test pattern",
                hasNext: true,
                nextTitle: "Episode 2",
                subtitles: [{ language: "en", label: "English", url: fixture.subtitleUrl }]
            })
            page.next.connect(() => nextCalls++)
            tryVerify(() => page.session.ready, 20000)
            tryVerify(() => page.session.duration > 44000000, 10000)
            // A file with a length is never taken for a live stream.
            verify(!page.session.live)
            verify(find(page, "progressBar").visible)
            tryVerify(() => page.session.position > 500000, 10000)
            verify(find(page, "playerView").visible)
            // A real frame reaches the screen: the middle of the picture is not black.
            tryVerify(() => {
                const image = grabImage(root)
                const c = image.pixel(root.width * 0.3, root.height * 0.3)
                return c.r + c.g + c.b > 0.3
            }, 10000)
            page.session.selectSubtitle(0)
            tryCompare(page.session, "subtitleIndex", 0, 10000)
            wait(600)
            shoot(page, "player-controls")

            page.openSettings()
            tryVerify(() => page.settingsSheet.opened, 3000)
            wait(300)
            shoot(page, "player-settings")
            page.settingsSheet.close()
            tryVerify(() => !page.settingsSheet.visible, 3000)

            // Into the last 12 seconds: the card counts down from 8.
            page.session.seekTo(page.session.duration - 11000000)
            tryVerify(() => find(page, "upNextCard").visible, 5000)
            verify(find(page, "upNextLabel").text.indexOf("(8)") > 0 || find(page, "upNextLabel").text.indexOf("(7)") > 0)
            wait(400)
            shoot(page, "player-up-next")
            tryVerify(() => nextCalls === 1, 12000)
            wait(1500)
            compare(nextCalls, 1)
        }

        // A playlist without an end: no seek bar, no times, a live badge, and seeking keys move nothing.
        function test_live_stream_shows_a_badge_and_cannot_be_sought() {
            const page = openPlayer({ source: fixture.liveUrl, title: "Channel one" })
            tryVerify(() => page.session.ready, 20000)
            tryVerify(() => page.session.live, 10000)
            tryVerify(() => page.session.position > 1000000, 15000)
            page.session.setControls(true)
            verify(find(page, "liveBadge").visible)
            compare(find(page, "liveLabel").text, "LIVE")
            verify(!find(page, "progressBar").visible)
            verify(!find(page, "timeLabels").visible)
            verify(!find(page, "seekBackButton").visible)
            verify(!find(page, "seekForwardButton").visible)
            verify(find(page, "playButton").visible)
            shoot(page, "player-live")

            page.forceActiveFocus()
            const before = page.session.position
            let ripples = 0
            page.session.rippleFlashed.connect(() => ripples++)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Right)
            compare(ripples, 0)
            wait(1500)
            // Still playing on from where it was, not thrown back.
            verify(page.session.position >= before, "position " + page.session.position + " < " + before)
            verify(page.session.live)
            verify(!page.session.hasError)
        }

        function test_missing_source_shows_the_error_view_and_retry_opens_again() {
            const page = openPlayer({ source: fixture.missingUrl, title: "Missing" })
            tryVerify(() => page.session.hasError, 20000)
            verify(find(page, "errorView").visible)
            verify(!find(page, "playerView").visible)
            wait(500)
            shoot(page, "player-error")
            page.session.retry()
            verify(!page.session.hasError)
            tryVerify(() => page.session.hasError, 20000)
        }

        // What the application remembers reaches real libmpv: the subtitle of the remembered language is loaded once
        // the video plays, and the page starts muted with the remembered level kept for unmuting.
        function test_starts_with_the_remembered_volume_and_subtitle_language() {
            const picks = []
            const page = openPlayer({
                source: fixture.clipPath,
                title: "Remembered",
                subtitles: [{ language: "en", label: "English", url: fixture.subtitleUrl },
                            { language: "fa", label: "فارسی", url: fixture.subtitleUrl }],
                subtitleLanguage: "fa-IR",
                initialVolume: 0.3,
                initialMuted: true
            })
            page.volumePicked.connect((level, muted) => picks.push([level, muted]))
            tryVerify(() => page.session.ready, 20000)
            tryCompare(page.session, "subtitleIndex", 1, 10000)
            compare(page.session.volume, 0)
            page.session.toggleMute()
            compare(page.session.volume, 0.3)
            compare(picks.length, 1)
            compare(picks[0][0], 0.3)
            compare(picks[0][1], false)
        }

        function test_persian_mirrors_the_bars_but_not_the_fixed_sides() {
            root.rtl = true
            const page = openPlayer({
                source: fixture.clipPath,
                title: "الگوی آزمایشی",
                hasNext: true,
                subtitles: [{ language: "fa", label: "فارسی", url: fixture.subtitleUrl }]
            })
            tryVerify(() => page.session.ready, 20000)
            wait(500)
            // Reading order puts the top bar's actions at the left; the progress bar still fills from the left.
            const settings = find(page, "settingsButton").mapToItem(root, 0, 0)
            verify(settings.x < root.width / 2)
            const bar = find(page, "progressBar")
            compare(bar.LayoutMirroring.enabled, false)
            // Locked: the unlock button sits at the left edge in every language.
            page.session.lock()
            wait(300)
            const unlock = find(page, "unlockButton").mapToItem(root, 0, 0)
            verify(unlock.x < 40)
            page.session.unlock()
            wait(400)
            shoot(page, "player-controls-fa")
            root.rtl = false
        }

        function test_pointer_input_reaches_the_controls_and_the_halves() {
            const page = openPlayer({ source: fixture.clipPath, title: "Input" })
            tryVerify(() => page.session.ready && page.session.playing, 20000)
            // The play button under the hover layer takes the click of a pointer that moved there first.
            const play = find(page, "playButton")
            // Input reaches the page once the push transition is over.
            tryVerify(() => !stack.busy, 20000)
            mouseMove(play, play.width / 2, play.height / 2)
            mouseClick(play)
            tryVerify(() => !page.session.playing, 3000)
            const mute = find(page, "muteButton")
            mouseMove(mute, mute.width / 2, mute.height / 2)
            mouseClick(mute)
            tryCompare(page.session, "volume", 0, 2000)
            // A double click on the end half (right in English) seeks forward and shows the ripple.
            const before = page.session.position
            mouseDoubleClickSequence(page, page.width * 0.8, page.height * 0.5)
            tryVerify(() => page.ripple > 0, 1000)
            verify(page.session.rippleForward)
            tryVerify(() => page.session.position >= before + 9000000, 5000)
            // A single click on the picture hides the controls, another shows them.
            wait(800)
            verify(page.session.controlsVisible)
            mouseClick(page, page.width * 0.25, page.height * 0.7)
            tryVerify(() => !page.session.controlsVisible, 2000)
            mouseClick(page, page.width * 0.25, page.height * 0.7)
            tryVerify(() => page.session.controlsVisible, 2000)
            // Space goes to the page, not to the window's back shortcut.
            page.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryVerify(() => page.session.playing, 3000)
        }

        // Tab reaches the buttons, which name themselves to screen readers, show a focus ring and act on
        // Space and Enter.
        function test_keyboard_focus_reaches_a_named_button() {
            const page = openPlayer({ source: fixture.clipPath, title: "Keys" })
            tryVerify(() => page.session.ready && page.session.playing, 20000)
            tryVerify(() => !stack.busy, 20000)
            page.session.togglePlay()
            tryVerify(() => !page.session.playing, 3000)
            page.session.setControls(true)
            tryCompare(page, "ui", 1, 2000)
            page.forceActiveFocus()
            const mute = find(page, "muteButton")
            compare(mute.Accessible.role, Accessible.Button)
            compare(mute.Accessible.name, "Mute")
            verify(!mute.activeFocus)
            for (let i = 0; i < 30 && !mute.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(mute.activeFocus)
            verify(mute.visualFocus)
            keyClick(Qt.Key_Space)
            tryCompare(page.session, "volume", 0, 2000)
            compare(mute.Accessible.name, "Unmute")
            keyClick(Qt.Key_Return)
            tryCompare(page.session, "volume", 1, 2000)
            verify(!page.session.playing) // the keys went to the button, not to the page
            shoot(page, "player-focus")
            // The controls hide under the focused button; keys then reach the page again.
            page.session.togglePlay()
            tryVerify(() => !page.session.controlsVisible, 8000)
            keyClick(Qt.Key_Space)
            tryVerify(() => !page.session.playing, 3000)
        }

        function test_refused_source_never_plays() {
            const page = openPlayer({ source: "lavfi://testsrc", title: "Refused" })
            tryVerify(() => page.session.hasError, 10000)
        }
    }
}
