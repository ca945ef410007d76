import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumora

// The filters over the search screen. It edits a copy of the screen's filters taken when it opens; only
// "apply" hands the copy back. It can be dragged between half and nearly all of the window's height.
Popup {
    id: sheet
    objectName: "filterSheet"
    required property SearchScreenState search

    readonly property real minFraction: 0.5
    readonly property real maxFraction: 0.92
    property real fraction: 0.8

    // The working copy.
    property int scope: 0
    property string sort: ""
    property var genre: null
    property var category: null
    property real yearStart: search.firstYear
    property real yearEnd: search.currentYear

    function openFilters() {
        scope = search.scope
        sort = search.sort
        genre = search.genre
        category = search.category
        yearStart = search.yearStart
        yearEnd = search.yearEnd
        fraction = 0.8
        body.contentY = 0
        open()
    }
    function reset() {
        scope = 0
        sort = ""
        genre = null
        category = null
        yearStart = search.firstYear
        yearEnd = search.currentYear
    }
    function applyFilters() {
        search.apply(scope, sort, genre, category, yearStart, yearEnd)
        close()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 640) : 640
    height: parent ? Math.round(parent.height * fraction) : 480
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; to: sheet.parent ? sheet.parent.height - sheet.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    background: Rectangle {
        color: AppTheme.palette.surface
        radius: 20
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        // The handle and the title row: dragging here resizes, and dragging well below half closes.
        Item {
            id: header
            objectName: "sheetHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 76
            property real startFraction: 0

            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (active) {
                        header.startFraction = sheet.fraction
                    } else if (sheet.fraction < sheet.minFraction - 0.08) {
                        sheet.close()
                    } else {
                        sheet.fraction = Math.max(sheet.minFraction, sheet.fraction)
                    }
                }
                onTranslationChanged: {
                    if (active && sheet.parent)
                        sheet.fraction = Math.min(sheet.maxFraction,
                                                  Math.max(0.2, header.startFraction - translation.y / sheet.parent.height))
                }
            }
            Rectangle {
                anchors { top: parent.top; topMargin: 12; horizontalCenter: parent.horizontalCenter }
                width: 40
                height: 4
                radius: 2
                color: AppTheme.palette.divider
            }
            AppText {
                anchors { left: parent.left; leftMargin: 20; right: resetButton.left; rightMargin: 8; bottom: parent.bottom; bottomMargin: 12 }
                text: qsTr("search.filters")
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
            TextButton {
                id: resetButton
                objectName: "resetFilters"
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter; verticalCenterOffset: 12 }
                text: qsTr("search.reset")
                onClicked: sheet.reset()
            }
        }

        Flickable {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: sections.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // A choice reached with Tab scrolls into view.
            readonly property Item focused: Window.activeFocusItem
            onFocusedChanged: {
                let item = focused
                while (item && item !== sections)
                    item = item.parent
                if (!item)
                    return
                const top = focused.mapToItem(sections, 0, 0).y
                if (top < contentY)
                    contentY = Math.max(0, top - 12)
                else if (top + focused.height > contentY + height)
                    contentY = Math.min(contentHeight - height, top + focused.height - height + 12)
            }

            ColumnLayout {
                id: sections
                x: 20
                width: body.width - 40
                spacing: 22

                FilterSection {
                    objectName: "typeSection"
                    title: qsTr("search.type")
                    choices: [{ label: qsTr("search.all"), key: "0" },
                              { label: qsTr("common.movies"), key: "1" },
                              { label: qsTr("common.series"), key: "2" }]
                    selectedKey: String(sheet.scope)
                    onChosen: (i) => sheet.scope = i
                }
                FilterSection {
                    objectName: "sortSection"
                    readonly property var sorts: ["", "rating", "year", "updated"]
                    title: qsTr("search.sort")
                    choices: sorts.map((s) => ({ label: qsTr(sheet.search.sortLabel(s)), key: "sort_" + s }))
                    selectedKey: "sort_" + sheet.sort
                    onChosen: (i) => sheet.sort = sorts[i]
                }
                FilterSection {
                    objectName: "genreSection"
                    visible: sheet.search.genres.length > 0
                    title: qsTr("search.genre")
                    choices: [{ label: qsTr("search.any"), key: "genre_" }]
                             .concat(sheet.search.genres.map((g) => ({ label: g.name, key: "genre_" + g.slug })))
                    selectedKey: "genre_" + (sheet.genre ? sheet.genre.slug : "")
                    onChosen: (i) => sheet.genre = i === 0 ? null : sheet.search.genres[i - 1]
                }
                FilterSection {
                    objectName: "categorySection"
                    visible: sheet.search.categories.length > 0
                    title: qsTr("search.category")
                    choices: [{ label: qsTr("search.any"), key: "category_" }]
                             .concat(sheet.search.categories.map((c) => ({ label: c.name, key: "category_" + c.slug })))
                    selectedKey: "category_" + (sheet.category ? sheet.category.slug : "")
                    onChosen: (i) => sheet.category = i === 0 ? null : sheet.search.categories[i - 1]
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    AppText {
                        Layout.fillWidth: true
                        text: qsTr("search.year")
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        AppText {
                            objectName: "yearStartLabel"
                            text: String(Math.round(sheet.yearStart))
                            color: AppTheme.palette.textMuted
                        }
                        Item { Layout.fillWidth: true }
                        AppText {
                            objectName: "yearEndLabel"
                            text: String(Math.round(sheet.yearEnd))
                            color: AppTheme.palette.textMuted
                        }
                    }
                    YearRangeSlider {
                        id: years
                        objectName: "yearSlider"
                        Layout.fillWidth: true
                        from: sheet.search.firstYear
                        to: sheet.search.currentYear
                        startYear: sheet.yearStart
                        endYear: sheet.yearEnd
                        onStartMoved: (year) => sheet.yearStart = year
                        onEndMoved: (year) => sheet.yearEnd = year
                    }
                }
            }
        }

        FilledButton {
            objectName: "applyFilters"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            implicitHeight: 50
            text: qsTr("search.apply")
            onClicked: sheet.applyFilters()
        }
    }
}
