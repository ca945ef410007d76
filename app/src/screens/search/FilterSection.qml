import QtQuick
import QtQuick.Layouts
import Lumora

// A titled wrap of choice chips; `choices` are { label, key } and `selectedKey` names the chosen one.
ColumnLayout {
    id: section
    property string title
    property var choices: []
    property string selectedKey
    signal chosen(int index)

    Layout.fillWidth: true
    spacing: 10

    AppText {
        Layout.fillWidth: true
        text: section.title
        font.pixelSize: 15
        font.weight: Font.Bold
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: section.choices
            delegate: ChoiceChip {
                required property var modelData
                required property int index
                objectName: "choice_" + modelData.key
                text: modelData.label
                selected: modelData.key === section.selectedKey
                onClicked: section.chosen(index)
            }
        }
    }
}
