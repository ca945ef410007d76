import QtQuick

// One tab's page, built when the tab is first shown and kept from then on.
Loader {
    id: loader
    property int tab
    property Component page
    property int current
    readonly property bool shown: loader.current === loader.tab

    active: false
    sourceComponent: loader.page
    // Built in the same turn as the switch, so whoever switched can reach the page at once.
    onShownChanged: if (shown) active = true
}
