import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// One title's page: shown at once with the record it was opened with, then completed by the full record and the
// related titles. Plays the title, its trailer and its episodes.
FocusScope {
    id: page
    objectName: "detailScreen"
    required property var item
    readonly property alias state: detail
    readonly property var shown: detail.item
    readonly property bool isSeries: !!shown && shown.isSeries
    readonly property string heroTag: item ? "poster-" + (item.isSeries ? "series" : "movie") + "-" + item.id : ""
    readonly property alias resumeDialog: resumeDialog
    readonly property alias flickable: flick
    // A desktop window: the poster stands beside the title and its facts, so the page uses the width.
    readonly property bool wide: width >= 960
    // Room for the votes beside the title's facts instead of under them.
    readonly property bool extraWide: width >= 1500

    focus: true
    Component.onCompleted: {
        detail.open(page.item)
        hero.start(Navigator.takeOrigin(page.heroTag))
    }
    StackView.onActivated: flick.forceActiveFocus()

    DetailScreenState {
        id: detail
    }

    // Signed-out presses of the toggles lead to the sign-in page instead.
    function requireAuth(action) {
        if (AccessGate.signedIn())
            action()
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }

    Flickable {
        id: flick
        objectName: "detailList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 24
        boundsBehavior: Flickable.DragOverBounds
        focus: true
        ScrollBar.vertical: ScrollBar { }

        function scrollBy(dy) {
            contentY = Math.max(0, Math.min(contentHeight - height, contentY + dy))
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_PageDown) { scrollBy(height * 0.9); event.accepted = true }
            else if (event.key === Qt.Key_PageUp) { scrollBy(-height * 0.9); event.accepted = true }
            else if (event.key === Qt.Key_Down) { scrollBy(60); event.accepted = true }
            else if (event.key === Qt.Key_Up) { scrollBy(-60); event.accepted = true }
            else if (event.key === Qt.Key_Home) { contentY = 0; event.accepted = true }
            else if (event.key === Qt.Key_End) { scrollBy(contentHeight); event.accepted = true }
        }

        Column {
            id: body
            width: flick.width

            // The backdrop, zoomed when the page is pulled down past its top.
            Item {
                id: header
                width: parent.width
                height: 360
                clip: true
                PosterImage {
                    id: backdrop
                    objectName: "backdrop"
                    anchors.fill: parent
                    url: page.shown ? (page.shown.backdropUrl || page.shown.posterUrl || "") : ""
                    radius: 0
                    opacity: hero.running ? 0 : 1
                    transform: Scale {
                        origin.x: backdrop.width / 2
                        origin.y: backdrop.height
                        xScale: 1 + Math.max(0, -flick.contentY) / 360
                        yScale: xScale
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.45; color: "transparent" }
                        GradientStop { position: 1.0; color: AppTheme.palette.background }
                    }
                }
            }

            RowLayout {
                id: infoRow
                anchors { left: parent.left; right: parent.right; leftMargin: page.wide ? 32 : 16; rightMargin: page.wide ? 32 : 16 }
                spacing: 28

                // Rises into the backdrop's lower part; its own height in the row is what stays below it.
                Item {
                    objectName: "sidePoster"
                    visible: page.wide
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 300 - 150
                    PosterImage {
                        y: -150
                        width: 200
                        height: 300
                        radius: 12
                        url: page.shown ? (page.shown.posterUrl || "") : ""
                        Accessible.ignored: true
                    }
                }

                ColumnLayout {
                    id: info
                    objectName: "infoColumn"
                    Layout.fillWidth: true
                    // Beside the votes the facts keep a readable measure; the row's spare width stays at its end.
                    Layout.maximumWidth: page.extraWide ? 820 : Number.POSITIVE_INFINITY
                    Layout.alignment: Qt.AlignTop
                    spacing: 0

                    AppText {
                        objectName: "detailTitle"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        text: page.shown ? page.shown.title : ""
                        wrapMode: Text.Wrap
                        font.pixelSize: 26
                        font.weight: Font.ExtraBold
                    }
                    Flow {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        spacing: 12
                        RatingBadge {
                            rating: page.shown ? page.shown.rating : 0
                        }
                        MetaLabel { text: page.shown && page.shown.year !== undefined ? String(page.shown.year) : "" }
                        BadgeLabel {
                            visible: !!page.shown && page.shown.certification !== undefined
                            text: visible ? page.shown.certification : ""
                        }
                        MetaLabel { text: page.shown ? page.shown.durationLabel : "" }
                        BadgeLabel { text: page.shown ? page.shown.typeLabel.toUpperCase() : "" }
                    }
                    Flow {
                        objectName: "genres"
                        visible: !!page.shown && page.shown.genres.length > 0
                        Layout.fillWidth: true
                        Layout.topMargin: 14
                        spacing: 8
                        Repeater {
                            model: page.shown ? page.shown.genres : []
                            delegate: Rectangle {
                                required property var modelData
                                height: chip.implicitHeight + 10
                                width: chip.implicitWidth + 20
                                radius: height / 2
                                color: AppTheme.current.chipBackground
                                AppText {
                                    id: chip
                                    anchors.centerIn: parent
                                    text: modelData.name
                                    color: AppTheme.current.chipLabel
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        spacing: 12
                        FilledButton {
                            id: playButton
                            objectName: "playButton"
                            Layout.fillWidth: true
                            Layout.maximumWidth: 420
                            implicitHeight: 52
                            icon.name: "play_arrow"
                            text: qsTr("common.play")
                            Accessible.description: episodeLine.visible ? episodeLine.text : ""
                            onClicked: detail.playMain()
                        }
                        OutlineButton {
                            objectName: "trailerButton"
                            visible: !!page.shown && page.shown.trailerUrl !== undefined
                            implicitWidth: implicitContentWidth + 32
                            implicitHeight: 52
                            text: qsTr("common.trailer")
                            onClicked: detail.playTrailer()
                        }
                        TitleDownload {
                            objectName: "movieDownload"
                            visible: !!page.shown && !page.isSeries && look !== "none"
                            Layout.alignment: Qt.AlignVCenter
                            key: !!page.shown ? "movie:" + page.shown.slug : ""
                            url: !page.shown ? undefined
                                : page.shown.videoUrl !== undefined ? page.shown.videoUrl : page.shown.primaryStream
                            title: !!page.shown ? page.shown.title : ""
                            posterUrl: !!page.shown ? page.shown.posterUrl : undefined
                            downloadEnabled: !!page.shown && page.shown.downloadEnabled
                        }
                    }
                    // A series' play button goes on from the episode the person is on; say which.
                    AppText {
                        id: episodeLine
                        objectName: "playEpisodeLine"
                        visible: detail.mainEpisodeInProgress && !!detail.mainEpisode
                        Layout.fillWidth: true
                        Layout.maximumWidth: 820
                        Layout.topMargin: 8
                        text: visible ? L10n.format(qsTr("detail.continue_episode"),
                                                    { season: L10n.formatInteger(detail.mainEpisode.season),
                                                      episode: L10n.formatInteger(detail.mainEpisode.episodeNumber),
                                                      title: detail.mainEpisode.title }) : ""
                        color: AppTheme.palette.textMuted
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    AppText {
                        objectName: "overview"
                        visible: !!page.shown && page.shown.overview !== undefined
                        Layout.fillWidth: true
                        Layout.maximumWidth: 820
                        Layout.topMargin: 20
                        text: visible ? page.shown.overview : ""
                        wrapMode: Text.Wrap
                        color: AppTheme.palette.textMuted
                        font.pixelSize: 14
                        lineHeight: 1.5
                    }
                    Item { Layout.preferredHeight: 16 }
                }

                Item {
                    id: sideSlot
                    objectName: "sideSections"
                    visible: page.extraWide
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 440
                    Layout.preferredHeight: visible ? recommend.implicitHeight : 0
                }
                // Takes the spare width, so the votes stay next to the facts.
                Item {
                    visible: page.extraWide
                    Layout.fillWidth: true
                }
            }

            // The section shows the service's counts as soon as the full record replaces the summary.
            Item {
                id: recommendSlot
                width: parent.width
                height: page.extraWide ? 0 : recommend.implicitHeight + 12
            }
            // One section that moves between the two places, so its votes are asked for once.
            RecommendSection {
                id: recommend
                parent: page.extraWide ? sideSlot : recommendSlot
                anchors { left: parent.left; top: parent.top; topMargin: page.extraWide ? 0 : 4
                          leftMargin: page.extraWide ? 0 : page.wide ? 32 : 16 }
                width: page.extraWide ? sideSlot.width : Math.min(recommendSlot.width - (page.wide ? 64 : 32), 820)
                item: page.shown
            }

            CastRow {
                width: parent.width
                cast: !!page.shown ? page.shown.cast : []
            }

            Loader {
                width: parent.width
                active: page.isSeries && page.shown.episodes.length > 0
                visible: active
                sourceComponent: SeasonsSection {
                    episodes: page.shown.episodes
                    seriesTitle: page.shown.title
                    seriesPosterUrl: page.shown.posterUrl
                    onPlay: (episode) => detail.playEpisode(episode)
                }
            }

            // The summary stays above while the full record loads, or says what failed with a retry.
            StatusLine {
                objectName: "detailStatus"
                width: parent.width
                height: implicitHeight
                status: detail
            }

            ContentRailView {
                isWatched: (title) => LibraryProvider.revision >= 0 && LibraryProvider.isWatched(title)
                objectName: "similarRail"
                width: parent.width
                title: qsTr("detail.similar")
                items: detail.related
                onOpened: (item) => Navigator.open(Routes.detail, { item: item })
            }

            Item { width: 1; height: 12 }
            CommentsSection {
                width: parent.width
                item: page.item
            }
        }
    }

    // The way back and the library toggles stay over the header; once it scrolls away a bar with the title holds them.
    Rectangle {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: AppTheme.palette.background
        opacity: Math.min(1, Math.max(0, (flick.contentY - 360 + 120) / 60))
        AppText {
            anchors { left: parent.left; leftMargin: 64; right: parent.right; rightMargin: 120; verticalCenter: parent.verticalCenter }
            text: page.shown ? page.shown.title : ""
            elide: Text.ElideRight
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }
    RoundIconButton {
        objectName: "backButton"
        anchors { top: parent.top; left: parent.left; margins: 8 }
        icon.name: L10n.rtl ? "arrow_forward" : "arrow_back"
        text: qsTr("common.back")
        onClicked: Navigator.pop()
    }
    Row {
        anchors { top: parent.top; right: parent.right; margins: 8 }
        spacing: 8
        RoundIconButton {
            id: watchlistButton
            objectName: "watchlistButton"
            Accessible.checkable: true
            Accessible.checked: on
            readonly property bool on: LibraryProvider.revision >= 0 && !!page.shown && LibraryProvider.isInWatchlist(page.shown)
            icon.name: on ? "bookmark" : "bookmark_border"
            icon.color: on ? "#00C2FF" : "white"
            text: qsTr("home.my_list")
            onClicked: page.requireAuth(() => LibraryProvider.toggleWatchlistItem(page.shown))
        }
        RoundIconButton {
            id: favoriteButton
            objectName: "favoriteButton"
            Accessible.checkable: true
            Accessible.checked: on
            readonly property bool on: LibraryProvider.revision >= 0 && !!page.shown && LibraryProvider.isFavorite(page.shown)
            icon.name: on ? "favorite" : "favorite_border"
            icon.color: on ? AppTheme.primary : "white"
            text: qsTr("library.favorites")
            onClicked: page.requireAuth(() => LibraryProvider.toggleFavoriteItem(page.shown))
        }
    }

    // The poster flies from where it was tapped into the header.
    Item {
        id: hero
        anchors.fill: parent
        property bool running: false
        function start(origin) {
            if (!origin || !origin.rect || !origin.image)
                return
            const r = page.mapFromItem(null, origin.rect.x, origin.rect.y, origin.rect.width, origin.rect.height)
            flyer.url = origin.image
            flyer.x = r.x; flyer.y = r.y; flyer.width = r.width; flyer.height = r.height
            running = true
            fly.start()
        }
        Image {
            id: flyer
            objectName: "heroImage"
            property alias url: flyer.source
            visible: hero.running
            fillMode: Image.PreserveAspectCrop
            cache: false
        }
        ParallelAnimation {
            id: fly
            NumberAnimation { target: flyer; property: "x"; to: 0; duration: 320; easing.type: Easing.InOutCubic }
            NumberAnimation { target: flyer; property: "y"; to: 0; duration: 320; easing.type: Easing.InOutCubic }
            NumberAnimation { target: flyer; property: "width"; to: page.width; duration: 320; easing.type: Easing.InOutCubic }
            NumberAnimation { target: flyer; property: "height"; to: 360; duration: 320; easing.type: Easing.InOutCubic }
            onFinished: hero.running = false
        }
    }

    ResumeDialog {
        id: resumeDialog
        player: detail
    }
}
