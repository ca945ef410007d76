import QtQuick
import Lumora

// The interface language; the whole window follows at once.
BottomSheet {
    id: sheet
    objectName: "languageSheet"
    title: qsTr("settings.choose_language")

    Repeater {
        model: [
            { code: "en", key: "settings.english", flag: "🇬🇧" },
            { code: "fa", key: "settings.persian", flag: "🇮🇷" },
            { code: "tr", key: "settings.turkish", flag: "🇹🇷" }
        ]
        delegate: SheetRow {
            required property var modelData
            objectName: "language_" + modelData.code
            text: qsTr(modelData.key)
            flag: modelData.flag
            current: L10n.language === modelData.code
            onClicked: {
                if (L10n.language !== modelData.code)
                    L10n.setLanguage(modelData.code)
                sheet.close()
            }
        }
    }
}
