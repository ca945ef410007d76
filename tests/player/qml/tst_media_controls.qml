import QtQuick
import QtQuick.Controls
import QtTest
import Lumora.Player

// The desktop's media controls (MPRIS 2) of a real player page, driven by another connection on the test's private
// session bus as a desktop widget or playerctl would; and hardware decoding on a machine without a graphics card.
Item {
    id: root
    width: 1280
    height: 720

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
    }

    Component {
        id: playerPage
        LuVideoPlayer {
            labels: ({ goBack: "Go back", retry: "Try again" })
        }
    }

    TestCase {
        name: "MediaControls"
        when: windowShown

        readonly property var mpris: fixture.mpris

        function openPlayer(props) {
            const page = stack.push(playerPage, props)
            verify(page)
            return page
        }

        function init() {
            if (!mpris.available)
                skip("no session bus (scripts/test runs the tests inside one)")
            mpris.reset()
        }

        function cleanup() {
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            // Every page gone: the name goes with the last one.
            tryVerify(() => !mpris.owned(), 5000)
        }

        function near(actual, expected, tolerance, what) {
            verify(Math.abs(actual - expected) <= tolerance, what + ": " + actual + ", expected " + expected)
        }

        // An episode with a next one: what it shows, and the transport from the desktop.
        function test_an_episode_from_the_desktop() {
            let nextCalls = 0
            const page = openPlayer({
                source: fixture.clipPath,
                title: "The Second Step",
                seriesTitle: "Test Series",
                seasonNumber: 2,
                episodeNumber: 3,
                artUrl: "https://images.example.com/poster.jpg",
                hasNext: true,
                mediaControls: true
            })
            page.next.connect(() => nextCalls++)
            tryVerify(() => page.session.ready && page.session.playing, 20000)
            tryVerify(() => mpris.owned(), 5000)
            compare(mpris.nameTaken, 1)

            // The program itself.
            compare(mpris.get("Identity", "org.mpris.MediaPlayer2"), Qt.application.displayName)
            compare(mpris.get("DesktopEntry", "org.mpris.MediaPlayer2"), "lumora")
            compare(mpris.get("CanRaise", "org.mpris.MediaPlayer2"), true)
            compare(mpris.get("CanQuit", "org.mpris.MediaPlayer2"), false)
            let raised = 0
            page.session.raiseRequested.connect(() => raised++)
            compare(mpris.call("Raise", "org.mpris.MediaPlayer2"), "")
            tryVerify(() => raised === 1, 3000)

            // What plays.
            tryVerify(() => mpris.get("PlaybackStatus") === "Playing", 5000)
            tryVerify(() => mpris.get("Metadata")["mpris:length"] !== undefined, 5000)
            const metadata = mpris.get("Metadata")
            compare(metadata["xesam:title"], "The Second Step")
            compare(metadata["xesam:album"], "Test Series")
            compare(metadata["xesam:discNumber"], 2)
            compare(metadata["xesam:trackNumber"], 3)
            compare(metadata["mpris:artUrl"], "https://images.example.com/poster.jpg")
            near(metadata["mpris:length"], 45000000, 200000, "mpris:length")
            verify(metadata["mpris:trackid"].indexOf("/") === 0)
            verify(metadata["mpris:trackid"].indexOf("/org/mpris") !== 0)
            const all = mpris.getAll()
            compare(all.CanSeek, true)
            compare(all.CanGoNext, true)
            compare(all.CanGoPrevious, false)
            compare(all.CanControl, true)
            compare(all.MinimumRate, 0.5)
            compare(all.MaximumRate, 2)
            compare(all.Rate, 1)
            compare(all.Volume, 1)
            near(all.Position, page.session.position, 1500000, "Position")

            // Play and pause, each told to listeners.
            compare(mpris.call("PlayPause"), "")
            tryVerify(() => !page.session.playing, 3000)
            tryVerify(() => mpris.lastChange.PlaybackStatus === "Paused", 3000)
            compare(mpris.get("PlaybackStatus"), "Paused")
            compare(mpris.call("Play"), "")
            tryVerify(() => page.session.playing, 3000)
            tryVerify(() => mpris.lastChange.PlaybackStatus === "Playing", 3000)
            compare(mpris.call("Pause"), "")
            tryVerify(() => !page.session.playing, 3000)
            tryVerify(() => mpris.get("PlaybackStatus") === "Paused", 3000)

            // Paused, the position stays; a seek moves it and says where it landed.
            const before = mpris.get("Position")
            compare(mpris.seekedCount, 0)
            compare(mpris.seek(10000000), "")
            tryVerify(() => mpris.seekedCount === 1, 5000)
            near(mpris.lastSeeked, before + 10000000, 300000, "Seeked")
            near(mpris.get("Position"), mpris.lastSeeked, 100000, "Position after the seek")
            near(page.session.position, mpris.lastSeeked, 100000, "the page's position")
            compare(mpris.setPosition(metadata["mpris:trackid"], 5000000), "")
            tryVerify(() => mpris.seekedCount === 2, 5000)
            near(mpris.lastSeeked, 5000000, 300000, "SetPosition")
            // A stale track or a place outside the media changes nothing.
            compare(mpris.setPosition("/org/lumora/Player/Track0", 20000000), "")
            compare(mpris.setPosition(metadata["mpris:trackid"], 90000000), "")
            wait(800)
            compare(mpris.seekedCount, 2)
            near(page.session.position, 5000000, 300000, "after refused positions")

            // Volume and speed within the offered ones.
            compare(mpris.set("Volume", 0.5), "")
            tryCompare(page.session, "volume", 0.5, 3000)
            tryVerify(() => mpris.lastChange.Volume === 0.5, 3000)
            compare(mpris.set("Rate", 1.5), "")
            tryCompare(page.session, "speed", 1.5, 3000)
            compare(mpris.set("Rate", 1.6), "")  // the nearest offered speed
            compare(mpris.set("Rate", 0.8), "")
            tryCompare(page.session, "speed", 0.75, 3000)
            compare(mpris.set("Rate", 3), "")    // beyond the fastest: ignored
            wait(300)
            compare(page.session.speed, 0.75)
            compare(mpris.get("Rate"), 0.75)

            // Playing on, the position is never announced: listeners read it.
            compare(mpris.call("Play"), "")
            tryVerify(() => page.session.playing, 3000)
            wait(1500)
            verify(mpris.changed.indexOf("Position") < 0, "Position was announced: " + mpris.changed)
            compare(mpris.seekedCount, 2)
            verify(mpris.get("Position") > 5000000)

            // The next episode is asked for.
            compare(mpris.call("Next"), "")
            tryVerify(() => nextCalls === 1, 3000)
        }

        // A film without a next episode: no Next, and Next changes nothing.
        function test_no_next_without_one() {
            let nextCalls = 0
            const page = openPlayer({ source: fixture.clipPath, title: "A film", mediaControls: true })
            page.next.connect(() => nextCalls++)
            tryVerify(() => page.session.ready, 20000)
            tryVerify(() => mpris.owned(), 5000)
            compare(mpris.get("CanGoNext"), false)
            const metadata = mpris.get("Metadata")
            compare(metadata["xesam:title"], "A film")
            verify(metadata["xesam:album"] === undefined)
            verify(metadata["mpris:artUrl"] === undefined)
            compare(mpris.call("Next"), "")
            wait(500)
            compare(nextCalls, 0)
        }

        // A live channel: no length, no seeking, and the refusal says so.
        function test_a_live_stream_cannot_be_sought() {
            const page = openPlayer({ source: fixture.liveUrl, title: "Channel one", mediaControls: true,
                                      artUrl: "javascript:alert(1)" })
            tryVerify(() => page.session.ready && page.session.live, 20000)
            tryVerify(() => mpris.owned(), 5000)
            tryVerify(() => mpris.get("PlaybackStatus") === "Playing", 5000)
            compare(mpris.get("CanSeek"), false)
            const metadata = mpris.get("Metadata")
            compare(metadata["xesam:title"], "Channel one")
            verify(metadata["mpris:length"] === undefined, "a live stream has no length")
            verify(metadata["mpris:artUrl"] === undefined, "only web and file pictures are published")
            tryVerify(() => page.session.position > 1000000, 15000)
            const before = page.session.position
            compare(mpris.setPosition(metadata["mpris:trackid"], 0), "org.freedesktop.DBus.Error.NotSupported")
            compare(mpris.seek(-5000000), "org.freedesktop.DBus.Error.NotSupported")
            wait(1500)
            compare(mpris.seekedCount, 0)
            verify(page.session.position >= before, "position " + page.session.position + " < " + before)
            verify(!page.session.hasError)
        }

        // Stop closes the page, and the name goes with it; a page opened later takes it again.
        function test_the_name_goes_with_the_page() {
            const page = openPlayer({ source: fixture.clipPath, title: "Closing", mediaControls: true })
            tryVerify(() => page.session.ready, 20000)
            tryVerify(() => mpris.owned(), 5000)
            tryVerify(() => !stack.busy, 5000)
            compare(mpris.call("Stop"), "")
            tryVerify(() => stack.depth === 1, 5000)
            tryVerify(() => !mpris.owned(), 5000)

            const again = openPlayer({ source: fixture.clipPath, title: "Again", mediaControls: true })
            tryVerify(() => mpris.owned(), 20000)
            tryVerify(() => mpris.get("Metadata")["xesam:title"] === "Again", 5000)
            stack.pop(null, StackView.Immediate)
            tryVerify(() => !mpris.owned(), 5000)
            compare(mpris.nameTaken, 2)
        }

        // Two pages at once (the next episode opening before the last one is gone): the newest is the one shown, and
        // the name stays until both are gone.
        function test_the_newest_page_is_shown() {
            const first = openPlayer({ source: fixture.clipPath, title: "First", mediaControls: true })
            tryVerify(() => first.session.ready, 20000)
            tryVerify(() => mpris.owned(), 5000)
            const second = openPlayer({ source: fixture.clipPath, title: "Second", mediaControls: true })
            tryVerify(() => mpris.get("Metadata")["xesam:title"] === "Second", 5000)
            tryVerify(() => mpris.lastChange.Metadata !== undefined
                      && mpris.lastChange.Metadata["xesam:title"] === "Second", 5000)
            stack.pop(first, StackView.Immediate)
            tryVerify(() => mpris.get("Metadata")["xesam:title"] === "First", 5000)
            verify(mpris.owned())
            compare(mpris.nameTaken, 1)
        }

        // Turned off, the page never takes the name.
        function test_off_never_takes_the_name() {
            const page = openPlayer({ source: fixture.clipPath, title: "Quiet", mediaControls: false })
            tryVerify(() => page.session.ready && page.session.playing, 20000)
            tryVerify(() => page.session.position > 1000000, 10000)
            page.session.togglePlay()
            tryVerify(() => !page.session.playing, 3000)
            page.session.seekTo(5000000)
            wait(1000)
            verify(!mpris.owned())
            compare(mpris.nameTaken, 0)
            compare(mpris.seekedCount, 0)
            compare(mpris.changed.length, 0)
        }

        // Automatic hardware decoding on a machine without a graphics card: mpv is asked for its safe hardware
        // decoders, falls back to software by itself, the video plays, and the player's log says which decoder.
        function test_hardware_decoding_falls_back_to_software() {
            fixture.clearPlayerLog()
            const page = openPlayer({ source: fixture.clipPath, title: "Decoding", hardwareDecoding: "auto" })
            tryVerify(() => page.session.ready && page.session.playing, 20000)
            compare(fixture.mpvProperty(page.session.engine, "hwdec"), "auto-safe")
            tryVerify(() => page.session.videoDecoder !== "", 10000)
            compare(page.session.videoDecoder, "no")
            // Time advances.
            const start = page.session.position
            tryVerify(() => page.session.position > start + 1500000, 10000)
            verify(!page.session.hasError)
            const lines = fixture.playerLog().filter(l => l.indexOf("video decoder:") >= 0)
            verify(lines.length > 0, "no decoder line in " + fixture.playerLog())
            verify(lines[0].indexOf("software") >= 0, lines[0])
            verify(lines[0].indexOf("automatic") >= 0, lines[0])
        }

        function test_hardware_decoding_off_is_software() {
            fixture.clearPlayerLog()
            const page = openPlayer({ source: fixture.clipPath, title: "Software", hardwareDecoding: "off" })
            tryVerify(() => page.session.ready && page.session.playing, 20000)
            compare(fixture.mpvProperty(page.session.engine, "hwdec"), "no")
            tryVerify(() => page.session.videoDecoder === "no", 10000)
            const lines = fixture.playerLog().filter(l => l.indexOf("video decoder:") >= 0)
            verify(lines.length > 0)
            verify(lines[0].indexOf("off") >= 0, lines[0])
        }
    }
}
