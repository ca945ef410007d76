import QtQuick
import QtQuick.Layouts
import Lumora

// The search tab: the field and the filter button, the applied filters as chips, then the results, or a
// prompt while there is nothing to search for. Criteria, pages and scrolling survive switching tabs.
Item {
    id: page
    objectName: "searchScreen"
    readonly property alias state: searchState
    readonly property alias field: field
    readonly property alias filterSheet: sheet

    // Ctrl+F and "/" land here from any tab.
    function focusField() {
        field.input.forceActiveFocus()
        field.input.selectAll()
    }

    SearchScreenState {
        id: searchState
        Component.onCompleted: loadOptions()
    }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 14
            spacing: 10
            SearchField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                search: searchState
            }
            FilterButton {
                objectName: "filterButton"
                active: searchState.anyFilter
                onClicked: sheet.openFilters()
            }
        }

        ListView {
            id: chips
            objectName: "filterChips"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.preferredHeight: 34
            visible: searchState.anyFilter
            orientation: ListView.Horizontal
            spacing: 8
            leftMargin: 16
            rightMargin: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Scope, sort, genre, category, years: each clears alone.
            model: {
                const list = []
                if (searchState.scope !== 0)
                    list.push({ key: "scope", label: qsTr(searchState.scope === 1 ? "common.movies" : "common.series") })
                if (searchState.sort !== "")
                    list.push({ key: "sort", label: qsTr(searchState.sortLabel(searchState.sort)) })
                if (searchState.genre)
                    list.push({ key: "genre", label: searchState.genre.name })
                if (searchState.category)
                    list.push({ key: "category", label: searchState.category.name })
                if (searchState.yearActive)
                    list.push({ key: "years", label: Math.round(searchState.yearStart) + "–" + Math.round(searchState.yearEnd) })
                return list
            }
            delegate: ActiveFilterChip {
                required property var modelData
                objectName: "chip_" + modelData.key
                label: modelData.label
                onCleared: {
                    switch (modelData.key) {
                    case "scope": searchState.setScope(0); break
                    case "sort": searchState.setSort(""); break
                    case "genre": searchState.setGenre(null); break
                    case "category": searchState.setCategory(null); break
                    case "years": searchState.clearYears(); break
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PaginatedMediaGrid {
                isWatched: (title) => LibraryProvider.revision >= 0 && LibraryProvider.isWatched(title)
                id: results
                objectName: "searchResults"
                anchors.fill: parent
                visible: searchState.hasCriteria
                pager: searchState
                onOpened: (item) => Navigator.open(Routes.detail, { item: item })
            }

            Column {
                objectName: "searchPrompt"
                visible: !searchState.hasCriteria
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 16
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "explore"
                    size: 72
                    color: AppTheme.palette.textMuted
                }
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: qsTr("search.prompt2")
                    color: AppTheme.palette.textMuted
                    font.pixelSize: 15
                }
                OutlineButton {
                    objectName: "promptFilters"
                    anchors.horizontalCenter: parent.horizontalCenter
                    iconName: "tune"
                    text: qsTr("search.filters")
                    implicitWidth: contentItem.implicitWidth + 40
                    onClicked: sheet.openFilters()
                }
            }
        }
    }

    FilterSheet {
        id: sheet
        search: searchState
    }
}
