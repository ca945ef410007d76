import QtQuick

// An icon from the icon font, by its ligature name ("play_arrow", "tune").
Text {
    property string name
    property real size: 24
    text: name
    color: "white"
    font.family: "Material Icons"
    font.pixelSize: size
    textFormat: Text.PlainText
    Accessible.ignored: true
}
