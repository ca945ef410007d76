import QtQuick
import QtTest
import Lumora

Item {
    id: root
    width: 720
    height: 900

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }

    Component {
        id: posterImage
        PosterImage { width: 100; height: 150 }
    }
    Component {
        id: posterCard
        PosterCard {}
    }

    TestCase {
        name: "Posters"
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

        function test_emptyUrlShowsTheFallbackWithoutARequest() {
            const before = fixture.imageRequests()
            const image = createTemporaryObject(posterImage, root, { url: "" })
            verify(findChild(image, "fallback").visible)
            wait(50)
            compare(fixture.imageRequests(), before)
        }

        function test_imageLoads() {
            const image = createTemporaryObject(posterImage, root, { url: fixture.imageUrl(900) })
            tryVerify(() => !findChild(image, "fallback").visible && fixture.imageRequests() > 0, 5000)
        }

        function test_badges_data() {
            return [
                { tag: "series", json: '{"id":42,"type":"series","title":"S"}', series: true, free: false, rating: "0.0" },
                { tag: "free movie", json: '{"id":1,"title":"M","is_free":true,"rating":8}', series: false, free: true, rating: "8.0" },
                { tag: "Series is a movie", json: '{"id":2,"type":"Series","rating":7.25}', series: false, free: false, rating: "7.3" }
            ]
        }
        function test_badges(data) {
            const card = createTemporaryObject(posterCard, root, { item: fixture.mediaItem(data.json), width: 130 })
            compare(findChild(card, "seriesTag").visible, data.series)
            compare(findChild(card, "freeBadge").visible, data.free)
            compare(findChild(card, "ratingText").text, data.rating)
            verify(!findChild(card, "watchedEye").visible)
        }
    }
}
