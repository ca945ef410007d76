import QtQuick

// One tab's page, built when the tab is first shown, or ahead of time in the background (`prebuild`), and kept
// from then on.
Loader {
    id: loader
    property int tab
    property Component page
    property int current
    readonly property bool shown: loader.current === loader.tab

    function prebuild() {
        if (active)
            return
        asynchronous = true
        active = true
    }

    active: false
    sourceComponent: loader.page
    // Built in the same turn as the switch, so whoever switched can reach the page at once; a build going on in
    // the background finishes there and then.
    onShownChanged: if (shown) { asynchronous = false; active = true }
}
