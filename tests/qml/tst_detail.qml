import QtQuick
import QtQuick.Controls
import QtTest
import Lumora

// A title's page in a real window: the summary stays when the full record cannot be had, a visitor's heart leads to
// the sign-in page, seasons come sorted with the first open, and Enter on an episode plays it.
Item {
    id: root
    width: 1280
    height: 800

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }

    TestCase {
        name: "Detail"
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

        function open(json) {
            verify(Navigator.open("detail", { item: fixture.mediaItem(json) }))
            tryVerify(() => nav.depth === 2 && !nav.busy)
            return nav.currentItem
        }

        function init() {
            if (AuthProvider.isAuthenticated) {
                AuthProvider.signOut()
                tryVerify(() => !AuthProvider.isAuthenticated)
            }
        }
        function cleanup() {
            nav.pop(null, StackView.Immediate)
        }

        // The service has no page for this title: the summary stays, with a way to try again.
        function test_failedLoadKeepsTheSummary() {
            const page = open('{"id":700,"type":"movie","slug":"gone","title":"Summary title","overview":"Short."}')
            tryVerify(() => !page.state.loading, 5000)
            compare(findChild(page, "detailTitle").text, "Summary title")
            const status = findChild(page, "detailStatus")
            verify(findChild(status, "statusLineError").visible)
            verify(!findChild(status, "statusLineLoading").visible)
            verify(page.state.errorText !== "")
        }

        // A desktop window uses its width: the poster beside the facts from 960 pixels, the votes beside them too
        // on a very wide one; a narrow window stacks everything. Either way one vote section asks the service.
        function test_layoutFollowsTheWidth_data() {
            return [ { tag: "narrow", width: 800, poster: false, votesBeside: false },
                     { tag: "desktop", width: 1280, poster: true, votesBeside: false },
                     { tag: "very wide", width: 1700, poster: true, votesBeside: true } ]
        }
        function test_layoutFollowsTheWidth(data) {
            root.width = data.width
            const page = open('{"id":702,"type":"movie","slug":"wide","title":"Wide","overview":"Short."}')
            waitForRendering(page)
            const info = findChild(page, "infoColumn")
            const votes = findChild(page, "recommendSection")
            compare(findChild(page, "sidePoster").visible, data.poster)
            const infoBox = info.mapToItem(page, 0, 0, info.width, info.height)
            const votesBox = votes.mapToItem(page, 0, 0, votes.width, votes.height)
            verify(votes.visible && votes.width > 300)
            if (data.votesBeside) {
                verify(votesBox.y < infoBox.y + infoBox.height, "votes start beside the facts")
                verify(votesBox.x + votesBox.width <= infoBox.x || votesBox.x >= infoBox.x + infoBox.width,
                       "votes do not overlap the facts")
            } else {
                verify(votesBox.y >= infoBox.y + infoBox.height - 1, "votes under the facts")
            }
            verify(votesBox.x >= 0 && votesBox.x + votesBox.width <= data.width)
            root.width = 1280
        }

        function test_visitorHeartOpensSignIn() {
            const page = open('{"id":701,"type":"movie","slug":"x","title":"X"}')
            mouseClick(findChild(page, "favoriteButton"))
            tryVerify(() => nav.depth === 3 && !nav.busy)
            compare(nav.currentItem.objectName, "loginScreen")
            verify(!LibraryProvider.isFavorite(page.shown))
        }

        function test_seasonsAndKeyboardPlay() {
            const page = open('{"id":702,"type":"series","slug":"s","title":"S","is_free":true,"episodes":['
                              + '{"id":31,"season":3,"episode_number":1,"title":"Three","video_url":"http://127.0.0.1:9/31.mp4"},'
                              + '{"id":15,"season":1,"episode_number":5,"title":"Five","video_url":"http://127.0.0.1:9/15.mp4"},'
                              + '{"id":12,"season":1,"episode_number":2,"title":"Two","video_url":"http://127.0.0.1:9/12.mp4"},'
                              + '{"id":20,"episode_number":1,"title":"No season","video_url":"http://127.0.0.1:9/20.mp4"},'
                              + '{"id":21,"season":2,"episode_number":1,"title":"Two-one","video_url":"http://127.0.0.1:9/21.mp4"}]}')
            tryVerify(() => findChild(page, "season_3") !== null)
            // Seasons ascending; an episode without a season is in season 1; the first season alone is open.
            const s1 = findChild(page, "season_1"), s2 = findChild(page, "season_2"), s3 = findChild(page, "season_3")
            // Positions come with the next layout pass.
            tryVerify(() => s1.y < s2.y && s2.y < s3.y)
            compare(findChild(s1, "episodeCount").text, "3")
            verify(s1.open && !s2.open && !s3.open)
            // Within a season, by episode number.
            const row = findChild(s1, "episodeRow")
            tryVerify(() => row.count === 3)
            compare(row.itemAtIndex(0).episode.id, 20)
            compare(row.itemAtIndex(1).episode.id, 12)
            compare(row.itemAtIndex(2).episode.id, 15)
            // Opening another season leaves the first open.
            mouseClick(findChild(s2, "seasonHeader"))
            tryVerify(() => s2.open)
            verify(s1.open)

            // Enter on a focused episode plays it.
            row.itemAtIndex(1).forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => nav.depth === 3 && !nav.busy)
            compare(nav.currentItem.source, "http://127.0.0.1:9/12.mp4")
            compare(nav.currentItem.title, "Two")
            // The next in the service's order, not the sorted row's.
            compare(nav.currentItem.nextTitle, "No season")
            verify(LibraryProvider.isEpisodeWatched(12))
        }
    }
}
