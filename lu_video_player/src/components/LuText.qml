import QtQuick

// Text on the player's dark surfaces; titles come from the service, so never as markup.
Text {
    color: "white"
    textFormat: Text.PlainText
}
