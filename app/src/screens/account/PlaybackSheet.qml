import QtQuick
import QtQuick.Layouts
import Lumora

// The player's preferences: the desktop's media controls (media keys, the desktop's player widget), hardware
// decoding and the subtitle language for titles given no choice yet. Each choice is remembered at once and applies
// to videos opened from then on; the sheet stays open.
BottomSheet {
    id: sheet
    objectName: "playbackSheet"
    title: qsTr("settings.playback")
    sheetColor: AppTheme.current.dialogColor
    handleColor: AppTheme.current.dividerColor

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.topMargin: 8
        Layout.bottomMargin: 12
        spacing: 16
        // A positioner, not a layout: wrapped lines give it its height (layouts size text by its unwrapped line).
        Column {
            Layout.fillWidth: true
            spacing: 4
            // The switch carries these two to screen readers.
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                text: qsTr("settings.media_controls")
                font.pixelSize: 15
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                text: qsTr("settings.media_controls_hint")
                color: AppTheme.palette.textMuted
                font.pixelSize: 13
                Accessible.ignored: true
            }
        }
        ToggleSwitch {
            objectName: "mediaControlsSwitch"
            checked: PlaybackPreferences.mediaControls
            onToggled: PlaybackPreferences.mediaControls = checked
            Accessible.name: qsTr("settings.media_controls")
            Accessible.description: qsTr("settings.media_controls_hint")
        }
    }

    Column {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.topMargin: 8
        Layout.bottomMargin: 4
        spacing: 4
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: qsTr("settings.hardware_decoding")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: qsTr("settings.hardware_decoding_hint")
            color: AppTheme.palette.textMuted
            font.pixelSize: 13
        }
    }
    Repeater {
        model: [
            { mode: "auto", key: "settings.hardware_decoding_auto", icon: "memory" },
            { mode: "off", key: "settings.hardware_decoding_off", icon: "block" }
        ]
        delegate: SheetRow {
            required property var modelData
            objectName: "hardwareDecoding_" + modelData.mode
            text: qsTr(modelData.key)
            iconName: modelData.icon
            current: PlaybackPreferences.hardwareDecoding === modelData.mode
            onClicked: PlaybackPreferences.hardwareDecoding = modelData.mode
        }
    }

    Column {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.topMargin: 12
        Layout.bottomMargin: 4
        spacing: 4
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: qsTr("settings.subtitle_language")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: qsTr("settings.subtitle_language_hint")
            color: AppTheme.palette.textMuted
            font.pixelSize: 13
        }
    }
    // Each language named in itself, as the language sheet does.
    Repeater {
        model: [
            { code: "", key: "settings.subtitle_language_off", icon: "subtitles_off" },
            { code: "fa", key: "settings.persian", icon: "subtitles" },
            { code: "en", key: "settings.english", icon: "subtitles" },
            { code: "tr", key: "settings.turkish", icon: "subtitles" }
        ]
        delegate: SheetRow {
            required property var modelData
            objectName: "subtitleLanguage_" + (modelData.code || "none")
            text: qsTr(modelData.key)
            iconName: modelData.icon
            current: PlaybackPreferences.subtitleLanguage === modelData.code
            onClicked: PlaybackPreferences.subtitleLanguage = modelData.code
        }
    }
}
