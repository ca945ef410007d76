import QtQuick
import Lumora

// Light, dark, or as the desktop is: applies at once and closes.
BottomSheet {
    id: sheet
    objectName: "appearanceSheet"
    title: qsTr("settings.appearance")
    sheetColor: AppTheme.current.dialogColor
    handleColor: AppTheme.current.dividerColor

    Repeater {
        model: [
            { mode: "system", key: "settings.theme_system", icon: "brightness_auto" },
            { mode: "light", key: "settings.theme_light", icon: "light_mode" },
            { mode: "dark", key: "settings.theme_dark", icon: "dark_mode" }
        ]
        delegate: SheetRow {
            required property var modelData
            objectName: "theme_" + modelData.icon
            text: qsTr(modelData.key)
            iconName: modelData.icon
            current: ThemeProvider.modeName === modelData.mode
            onClicked: {
                ThemeProvider.choose(modelData.mode)
                sheet.close()
            }
        }
    }
}
