import QtQuick
import QtTest
import Lumora.Player

Item {
    id: root
    width: 900
    height: 640

    Rectangle {
        anchors.fill: parent
        color: "#0b0b10"
    }

    Component {
        id: progressBar
        LuProgressBar { x: 100; y: 100; width: 400 }
    }
    Component {
        id: settingsSheet
        LuSettingsSheet {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    // A control under the ripple that must still get the clicks.
    Component {
        id: rippleHost
        Item {
            property alias ripple: ripple
            property alias clicks: below.clicks
            width: 600
            height: 300
            MouseArea {
                id: below
                property int clicks: 0
                anchors.fill: parent
                onClicked: clicks++
            }
            LuSeekRipple { id: ripple; value: 1 }
        }
    }
    Component {
        id: rtlRippleHost
        Item {
            property alias ripple: ripple
            width: 600
            height: 300
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            LuSeekRipple { id: ripple; value: 1 }
        }
    }
    Component {
        id: mirroredHost
        Item {
            width: 600
            height: 300
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
        }
    }
    Component {
        id: indicatorHost
        Item {
            property alias indicator: indicator
            property bool rtl: false
            width: 300
            height: 300
            LayoutMirroring.enabled: rtl
            LayoutMirroring.childrenInherit: true
            LuValueIndicator { id: indicator; icon: "volume_up" }
        }
    }

    TestCase {
        name: "PlayerComponents"
        when: windowShown

        function findChild(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }
        function openSheet(properties) {
            const sheet = createTemporaryObject(settingsSheet, root, properties)
            sheet.open()
            tryCompare(sheet, "opened", true)
            return sheet
        }

        function test_progressTapSeeksOnceOnRelease() {
            const bar = createTemporaryObject(progressBar, root, { duration: 100e6, position: 10e6 })
            const seek = spy(bar, "seek")
            const starts = spy(bar, "dragStarted")
            const ends = spy(bar, "dragEnded")
            mousePress(bar, 100, 17)
            verify(bar.dragging)
            verify(findChild(bar, "bubble").visible)
            compare(seek.count, 0)
            mouseRelease(bar, 100, 17)
            compare(seek.count, 1)
            compare(seek.signalArguments[0][0], 25e6)
            verify(!bar.dragging)
            verify(!findChild(bar, "bubble").visible)
            compare(starts.count, 0)
            compare(ends.count, 0)
        }

        function test_progressDragSeeksOnceWhenLetGo() {
            const bar = createTemporaryObject(progressBar, root, { duration: 100e6, position: 10e6 })
            const seek = spy(bar, "seek")
            const starts = spy(bar, "dragStarted")
            const ends = spy(bar, "dragEnded")
            const thumb = findChild(bar, "thumb")
            mousePress(bar, 40, 17)
            mouseMove(bar, 80, 17, -1, Qt.LeftButton)
            mouseMove(bar, 200, 17, -1, Qt.LeftButton)
            compare(starts.count, 1)
            compare(seek.count, 0)
            // The thumb follows the pointer, not playback.
            bar.position = 90e6
            tryCompare(thumb, "width", 18)
            compare(thumb.x + thumb.width / 2, 200 / 400 * (400 - 18) + 9)
            compare(findChild(bar, "bubbleText").text, "0:50")
            // Past the right end: clamped to the full duration.
            mouseMove(bar, 650, 17, -1, Qt.LeftButton)
            mouseRelease(bar, 650, 17)
            compare(seek.count, 1)
            compare(seek.signalArguments[0][0], 100e6)
            compare(starts.count, 1)
            compare(ends.count, 1)
            verify(!bar.dragging)
            tryCompare(thumb, "width", 12)
            // Back to following playback.
            compare(thumb.x, 0.9 * (400 - 12))
        }

        function test_progressFillsFromTheLeftInRtl() {
            const host = createTemporaryObject(mirroredHost, root)
            const bar = createTemporaryObject(progressBar, host, { duration: 100e6, position: 25e6, buffer: 50e6 })
            compare(findChild(bar, "played").x, 0)
            compare(findChild(bar, "played").width, 100)
            compare(findChild(bar, "buffered").x, 0)
            compare(findChild(bar, "thumb").x, 0.25 * (400 - 12))
        }

        function test_sheetSelectsTheCurrentSpeed() {
            const sheet = openSheet({ currentSpeed: 1.5 })
            const chips = findChild(sheet.contentItem, "speedChips")
            compare(chips.count, 6)
            const texts = []
            for (let i = 0; i < chips.count; ++i)
                texts.push(chips.itemAt(i).label)
            compare(texts, ["0.5x", "0.75x", "Normal", "1.25x", "1.5x", "2.0x"])
            for (let i = 0; i < chips.count; ++i)
                compare(chips.itemAt(i).selected, i === 4, "chip " + i)

            const picked = spy(sheet, "speedPicked")
            mouseClick(chips.itemAt(5))
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], 2)
            verify(chips.itemAt(5).selected)
            verify(!chips.itemAt(4).selected)
            // Stays open; another pick calls back again.
            mouseClick(chips.itemAt(0))
            compare(picked.count, 2)
            compare(picked.signalArguments[1][0], 0.5)
            verify(sheet.opened)
        }

        function test_sheetSubtitleRow() {
            const sheet = openSheet({
                subtitles: [{ label: "English" }, { label: "فارسی" }],
                currentSubtitle: 1
            })
            verify(findChild(sheet.contentItem, "subtitleSection").visible)
            const chips = findChild(sheet.contentItem, "subtitleChips")
            compare(chips.count, 3)
            compare(chips.itemAt(0).label, sheet.labels.subtitlesOff)
            compare(chips.itemAt(1).label, "English")
            verify(!chips.itemAt(0).selected)
            verify(!chips.itemAt(1).selected)
            verify(chips.itemAt(2).selected)

            const picked = spy(sheet, "subtitlePicked")
            mouseClick(chips.itemAt(0))
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], -1)
            verify(chips.itemAt(0).selected)
            mouseClick(chips.itemAt(1))
            compare(picked.signalArguments[1][0], 0)
        }

        function test_sheetWithoutSubtitlesHasNoSubtitleSection() {
            const sheet = openSheet({ subtitles: [] })
            verify(!findChild(sheet.contentItem, "subtitleSection").visible)
            compare(findChild(sheet.contentItem, "subtitleChips").count, 0)
        }

        // The selection is taken afresh on each opening; a tap on the scrim closes the sheet.
        function test_sheetReopensWithTheCurrentValuesAndClosesOnTheScrim() {
            const sheet = openSheet({ currentSpeed: 1.0 })
            const chips = findChild(sheet.contentItem, "speedChips")
            mouseClick(chips.itemAt(3))
            verify(chips.itemAt(3).selected)
            const closed = spy(sheet, "closed")
            mouseClick(root, 20, 20)
            tryCompare(closed, "count", 1)
            sheet.currentSpeed = 0.75
            sheet.open()
            tryCompare(sheet, "opened", true)
            verify(chips.itemAt(1).selected)
            verify(!chips.itemAt(3).selected)
        }

        function test_sheetClosesWhenDraggedDown() {
            const sheet = openSheet({})
            const closed = spy(sheet, "closed")
            const panel = sheet.contentItem
            const x = panel.width / 2
            // A tap inside leaves it open.
            mouseClick(panel, x, 6)
            wait(300)
            compare(closed.count, 0)
            verify(sheet.opened)
            mousePress(panel, x, 6)
            for (let y = 16; y <= 106; y += 10)
                mouseMove(panel, x, y, 10, Qt.LeftButton)
            mouseRelease(panel, x, 106)
            tryCompare(closed, "count", 1)
        }

        function test_rippleSide_data() {
            return [
                { tag: "forward", host: rippleHost, forward: true, x: 300, icon: "fast_forward" },
                { tag: "back", host: rippleHost, forward: false, x: 0, icon: "fast_rewind" },
                { tag: "forward in rtl", host: rtlRippleHost, forward: true, x: 300, icon: "fast_forward" },
                { tag: "back in rtl", host: rtlRippleHost, forward: false, x: 0, icon: "fast_rewind" }
            ]
        }
        function test_rippleSide(data) {
            const host = createTemporaryObject(data.host, root)
            host.ripple.forward = data.forward
            host.ripple.seconds = 20
            const half = findChild(host.ripple, "rippleHalf")
            compare(half.mapToItem(host, 0, 0).x, data.x)
            compare(half.width, 300)
            compare(half.height, 300)
            compare(findChild(host.ripple, "rippleIcon").name, data.icon)
            compare(findChild(host.ripple, "rippleText").text, "20 s")
        }

        function test_rippleFadesAndLetsClicksThrough() {
            const host = createTemporaryObject(rippleHost, root)
            host.ripple.value = 0.5
            compare(host.ripple.opacity, 0.5)
            host.ripple.value = 1.6
            compare(host.ripple.opacity, 1)
            mouseClick(host, 450, 150)
            mouseClick(host, 100, 150)
            compare(host.clicks, 2)
        }

        function test_indicator_data() {
            return [
                { tag: "0.456", value: 0.456, text: "46", fill: 0.456 * 90 },
                { tag: "1.2", value: 1.2, text: "100", fill: 90 },
                { tag: "-1", value: -1, text: "0", fill: 0 }
            ]
        }
        function test_indicator(data) {
            const host = createTemporaryObject(indicatorHost, root)
            host.indicator.value = data.value
            compare(findChild(host.indicator, "valueText").text, data.text)
            compare(findChild(host.indicator, "barFill").width, data.fill)
        }

        // Rect of the fill inside the vertical bar's box: from the bottom in LTR, from the top in RTL.
        function fillSpan(indicator) {
            const box = findChild(indicator, "barBox")
            const fill = findChild(indicator, "barFill")
            const a = fill.mapToItem(box, 0, 0)
            const b = fill.mapToItem(box, fill.width, fill.height)
            return { top: Math.round(Math.min(a.y, b.y)), bottom: Math.round(Math.max(a.y, b.y)) }
        }
        function test_indicatorFillDirection() {
            const ltr = createTemporaryObject(indicatorHost, root)
            ltr.indicator.value = 0.5
            compare(fillSpan(ltr.indicator), { top: 45, bottom: 90 })
            const rtl = createTemporaryObject(indicatorHost, root, { rtl: true })
            rtl.indicator.value = 0.5
            compare(fillSpan(rtl.indicator), { top: 0, bottom: 45 })
        }
    }
}
