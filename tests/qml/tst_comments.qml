import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/detail"

// The comments and recommendation sections in a real window: other people's words stay plain text, wrap inside
// the page and read in their own direction; spoilers stay veiled until clicked; the composer grows, then scrolls;
// and the vote section shows its counts.
Item {
    id: root
    width: 700
    height: 900

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }
    Component {
        id: commentsComponent
        CommentsSection { width: 700 }
    }
    Component {
        id: recommendComponent
        RecommendSection { width: 600 }
    }

    TestCase {
        name: "Comments"
        when: windowShown

        function findAll(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, out)
            return out
        }
        function first(item, name) {
            return findAll(item, name, [])[0]
        }

        function cleanup() {
            nav.pop(null, StackView.Immediate)
        }

        function openComments() {
            const section = createTemporaryObject(commentsComponent, nav.currentItem,
                                                  { item: fixture.mediaItem('{"id":42,"type":"movie","title":"T"}') })
            tryVerify(() => findAll(section, "commentTile", []).length === 4, 5000)
            waitForRendering(section)
            return section
        }

        // A failed load says what failed, with a retry that loads them; "no comments yet" is never its stand-in.
        function test_failedLoadIsNotAnEmptyList() {
            fixture.answerOnce("GET", "/api/v1/comments", 500, "{}")
            const section = createTemporaryObject(commentsComponent, nav.currentItem,
                                                  { item: fixture.mediaItem('{"id":42,"type":"movie","title":"T"}') })
            const error = first(first(section, "commentsStatus"), "statusLineError")
            tryVerify(() => error.visible, 5000)
            verify(!first(section, "commentsEmpty").visible)
            section.state.retry()
            tryVerify(() => findAll(section, "commentTile", []).length === 4, 5000)
            verify(!error.visible)
        }

        function test_hostileBodiesStayPlainAndInside() {
            const tiles = findAll(openComments(), "commentTile", [])
            const markup = first(tiles[0], "commentBody")
            compare(markup.textFormat, Text.PlainText)
            compare(markup.text, '<b>bold</b> <a href="http://x">link</a> <img src=x>')
            compare(markup.linkAt(10, 5), "")
            compare(first(tiles[0], "authorName").text, "<i>Mallory</i>")
            compare(first(tiles[0], "authorName").textFormat, Text.PlainText)
            compare(first(tiles[0], "avatarLetter").text, "<")
            // The endless word wraps inside its tile.
            const endless = first(tiles[2], "commentBody")
            verify(endless.width <= tiles[2].width - 32)
            verify(endless.lineCount > 10)
            verify(endless.contentWidth <= endless.width + 1)
            // Each body in its own direction inside one list (the Persian one is a spoiler: shown first).
            tiles[1].revealed = true
            tryVerify(() => first(tiles[1], "commentBody") !== undefined)
            compare(first(tiles[1], "commentBody").effectiveHorizontalAlignment, Text.AlignRight)
            compare(first(tiles[3], "commentBody").effectiveHorizontalAlignment, Text.AlignLeft)
        }

        function test_spoilerStaysVeiledUntilClicked() {
            const tiles = findAll(openComments(), "commentTile", [])
            const spoiler = tiles[1]
            verify(first(spoiler, "spoilerLabel").visible)
            compare(first(spoiler, "commentBody"), undefined)
            verify(first(spoiler, "spoilerVeil").visible)
            verify(!first(tiles[0], "spoilerLabel").visible)
            compare(first(tiles[0], "spoilerVeil"), undefined)
            mouseClick(first(spoiler, "spoilerVeil"))
            tryVerify(() => first(spoiler, "commentBody") !== undefined)
            compare(first(spoiler, "spoilerVeil"), undefined)
            verify(first(spoiler, "spoilerLabel").visible)
            // Shown under its author's name, and the tile fits it.
            const body = first(spoiler, "commentBody")
            const name = first(spoiler, "authorName")
            waitForRendering(spoiler)
            const bodyTop = body.mapToItem(spoiler, 0, 0).y
            verify(bodyTop >= name.mapToItem(spoiler, 0, 0).y + name.height, "body at " + bodyTop)
            tryVerify(() => Math.abs(spoiler.height - (bodyTop + body.height + 8)) < 2)
        }

        // Posting adds a tile on top; the tiles already there keep their state, so a revealed spoiler stays shown.
        function test_aNewCommentKeepsTheOthersAsTheyAre() {
            fixture.signIn("reader@example.com")
            tryVerify(() => AuthProvider.isAuthenticated)
            const section = openComments()
            const before = findAll(section, "commentTile", [])
            const spoiler = before[1]
            mouseClick(first(spoiler, "spoilerVeil"))
            tryVerify(() => first(spoiler, "commentBody") !== undefined)

            fixture.answerOnce("POST", "/api/v1/comments", 201,
                               '{"data":{"id":9,"body":"just now","is_spoiler":false,"user":{"name":"Sara"}}}')
            section.composer.text = "just now"
            mouseClick(first(section, "sendComment"))
            tryVerify(() => findAll(section, "commentTile", []).length === 5)
            const after = findAll(section, "commentTile", [])
            compare(first(after[0], "commentBody").text, "just now")
            verify(after.indexOf(spoiler) >= 0, "the revealed tile was rebuilt")
            verify(spoiler.revealed)
            verify(first(spoiler, "commentBody") !== undefined)
            compare(first(spoiler, "spoilerVeil"), undefined)
            AuthProvider.signOut()
            tryVerify(() => !AuthProvider.isAuthenticated)
        }

        // One line grows the box to four; more scroll inside it. Ctrl+Enter sends, which a visitor cannot.
        function test_composerGrowsThenScrollsAndCtrlEnterSends() {
            const section = openComments()
            const input = section.composer
            const box = first(section, "composerBox")
            input.forceActiveFocus()
            const one = box.height
            input.text = "one\ntwo\nthree"
            tryVerify(() => box.height > one)
            const three = box.height
            input.text = "1\n2\n3\n4\n5\n6\n7\n8\n9"
            tryVerify(() => box.height > three)
            const capped = box.height
            input.text = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14"
            wait(50)
            compare(box.height, capped)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryVerify(() => nav.depth === 2 && !nav.busy)
            compare(nav.currentItem.objectName, "loginScreen")
            verify(input.text.startsWith("1\n2"))
        }

        function test_votes_data() {
            return [
                { tag: "no counts", extra: "", noVotes: true, fill: 0, yes: false, no: false },
                { tag: "total 0 with a percent", extra: ',"recommendations":{"total":0,"percent":80}', noVotes: true,
                  fill: 0, yes: false, no: false },
                { tag: "three in four, voted no", extra: ',"recommendations":{"total":4,"likes":3,"dislikes":1,"percent":75},"my_recommendation":false',
                  noVotes: false, fill: 0.75, text: "75% recommend", yes: false, no: true },
                { tag: "voted yes", extra: ',"recommendations":{"total":1,"likes":1,"percent":100},"my_recommendation":true',
                  noVotes: false, fill: 1, text: "100% recommend", yes: true, no: false }
            ]
        }
        function test_votes(data) {
            const section = createTemporaryObject(recommendComponent, nav.currentItem,
                                                  { item: fixture.mediaItem('{"id":7,"type":"movie","title":"T"' + data.extra + '}') })
            waitForRendering(section)
            compare(first(section, "noVotes").visible, data.noVotes)
            compare(first(section, "percentBadge").visible, !data.noVotes)
            if (!data.noVotes)
                compare(first(section, "percentText").text, data.text)
            const bar = first(section, "percentBar")
            fuzzyCompare(bar.width, bar.parent.width * data.fill, 1)
            compare(first(section, "voteYes").selected, data.yes)
            compare(first(section, "voteNo").selected, data.no)
        }
    }
}
