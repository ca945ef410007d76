import QtQuick
import Lumora

// Text in the interface font and colour; service texts are never read as markup.
Text {
    color: AppTheme.palette.text
    font.family: AppTheme.fontFamily
    textFormat: Text.PlainText
    // The interface's start, not the text's own script: a Latin title in a Persian page lines up with the rest.
    horizontalAlignment: Text.AlignLeft
}
