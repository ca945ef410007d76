import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora
import Lumora.Player

// Every key of the shell and of the player, read from the tables their handlers use (ShellKeys, LuPlayerKeys).
Popup {
    id: sheet

    // The text of each player action; a player key without one here shows its action's name (and fails the test).
    readonly property var playerLabels: ({
        togglePlay: "keys.player.toggle_play",
        seekForward: "keys.player.seek_forward",
        seekBack: "keys.player.seek_back",
        volumeUp: "keys.player.volume_up",
        volumeDown: "keys.player.volume_down",
        toggleMute: "keys.player.toggle_mute",
        toggleFullscreen: "keys.player.toggle_fullscreen",
        toggleMini: "keys.player.toggle_mini",
        back: "keys.player.back"
    })
    // Rows as the sheet shows them: {label, keys: [[names of one sequence], ...]}. Read again on each opening and
    // on a language switch, so the key names follow the language.
    property var shellRows: []
    property var playerRows: []

    function rebuild() {
        const shell = []
        for (const e of ShellKeys.entries)
            shell.push({ label: qsTr(e.label), keys: e.sequences.map((s) => ShellKeys.keyNames(s)) })
        shellRows = shell
        const player = []
        for (const b of LuPlayerKeys.bindings) {
            const key = playerLabels[b.action]
            player.push({ label: key ? qsTr(key) : b.action,
                          keys: b.keys.map((k) => ShellKeys.keyCodeNames(k)) })
        }
        playerRows = player
    }

    objectName: "shortcutSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(640, (parent ? parent.width : 640) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : 640) - 48)
    padding: 24
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    background: Rectangle {
        color: AppTheme.palette.surface
        radius: 20
    }
    onAboutToShow: {
        rebuild()
        const item = sheet.contentItem ? sheet.contentItem.parent : null
        if (item)
            item.Accessible.name = Qt.binding(() => qsTr("keys.title"))
    }
    Connections {
        target: L10n
        function onLanguageChanged() { sheet.rebuild() }
    }

    component KeyCap: Rectangle {
        property alias text: capText.text
        implicitWidth: Math.max(28, capText.implicitWidth + 16)
        implicitHeight: 26
        radius: 6
        color: AppTheme.palette.surfaceAlt
        border.width: 1
        border.color: AppTheme.palette.divider
        AppText {
            id: capText
            anchors.centerIn: parent
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    component Section: ColumnLayout {
        property string title
        property var rows: []
        spacing: 10
        AppText {
            text: parent.title
            color: AppTheme.palette.textMuted
            font.pixelSize: 13
            font.weight: Font.DemiBold
            Layout.fillWidth: true
        }
        Repeater {
            model: parent.rows
            delegate: RowLayout {
                id: row
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.label + ": "
                                 + modelData.keys.map((k) => k.join(" + ")).join(" " + qsTr("keys.or") + " ")
                AppText {
                    Layout.fillWidth: true
                    text: row.modelData.label
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                // Each way to press it; within one, its keys in reading order.
                Row {
                    spacing: 6
                    Repeater {
                        model: row.modelData.keys
                        delegate: Row {
                            id: combination
                            required property var modelData
                            required property int index
                            spacing: 4
                            AppText {
                                visible: combination.index > 0
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("keys.or")
                                color: AppTheme.palette.textMuted
                                font.pixelSize: 12
                                rightPadding: 2
                            }
                            Repeater {
                                model: combination.modelData
                                delegate: Row {
                                    required property string modelData
                                    required property int index
                                    spacing: 4
                                    AppText {
                                        visible: parent.index > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "+"
                                        color: AppTheme.palette.textMuted
                                        font.pixelSize: 12
                                    }
                                    KeyCap { text: parent.modelData }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        LayoutMirroring.enabled: L10n.rtl
        LayoutMirroring.childrenInherit: true

        // The keys that opened it close it: the window's own shortcuts stand aside while a modal sheet is open.
        Shortcut {
            enabled: sheet.opened
            sequences: ShellKeys.sequences("shortcuts")
            onActivated: sheet.close()
        }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 20
            RowLayout {
                Layout.fillWidth: true
                AppText {
                    Layout.fillWidth: true
                    text: qsTr("keys.title")
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                FlatIconButton {
                    objectName: "shortcutSheetClose"
                    icon.name: "close"
                    text: qsTr("keys.close")
                    onClicked: sheet.close()
                }
            }
            Section {
                objectName: "shellKeys"
                Layout.fillWidth: true
                title: qsTr("keys.section_app")
                rows: sheet.shellRows
            }
            Section {
                objectName: "playerKeys"
                Layout.fillWidth: true
                title: qsTr("keys.section_player")
                rows: sheet.playerRows
            }
        }
    }
}
