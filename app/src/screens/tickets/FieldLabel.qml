import QtQuick
import Lumora

// A filled field's label: in place of the text while the field is empty and unfocused, small above it otherwise.
AppText {
    id: label
    required property Item field
    // Where the label rests while the field is empty.
    property real restY: 0
    readonly property bool raised: field.activeFocus || field.text !== ""

    anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16 }
    y: raised ? 6 : restY
    elide: Text.ElideRight
    font.pixelSize: raised ? 12 : 15
    color: field.activeFocus ? AppTheme.current.inputFocusedBorder : AppTheme.palette.textMuted
    Behavior on y { NumberAnimation { duration: 120 } }
}
