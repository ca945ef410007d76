import QtQuick
import Lumora

// A gold star and the rating with one decimal.
Row {
    property real rating: 0
    property bool compact: false
    spacing: 3
    AppIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: "star"
        size: compact ? 13 : 16
        color: "#F5C518"
    }
    AppText {
        objectName: "ratingText"
        anchors.verticalCenter: parent.verticalCenter
        text: Number(rating || 0).toFixed(1)
        font.pixelSize: compact ? 11 : 13
        font.weight: Font.DemiBold
    }
}
