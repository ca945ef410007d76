import QtQuick
import Lumora

// An icon from the icon font, by its ligature name ("play_arrow", "search").
Text {
    property string name
    property real size: 24
    text: name
    color: AppTheme.palette.text
    font.family: AppTheme.iconFontFamily
    font.pixelSize: size
    textFormat: Text.PlainText
}
