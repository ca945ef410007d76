import QtQuick

// Digits in cells of one width, so that a running time does not jitter; Qt 6.4 cannot switch on the
// font's tabular figures. Always left to right: times read the same way in every language.
Row {
    id: root
    property string text
    property color color: "white"
    property int pixelSize: 12
    property int weight: Font.Normal
    property string fontFamily

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    FontMetrics {
        id: metrics
        font.family: root.fontFamily
        font.pixelSize: root.pixelSize
        font.weight: root.weight
    }
    readonly property real digitWidth: {
        let widest = 0
        for (const d of "0123456789")
            widest = Math.max(widest, metrics.advanceWidth(d))
        return Math.ceil(widest)
    }

    // Indexed by position, so that a new time of the same length updates texts instead of rebuilding cells.
    Repeater {
        model: root.text.length
        Text {
            required property int index
            readonly property string glyph: root.text.charAt(index)
            readonly property bool digit: glyph >= "0" && glyph <= "9"
            width: digit ? root.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: glyph
            color: root.color
            textFormat: Text.PlainText
            font.family: root.fontFamily
            font.pixelSize: root.pixelSize
            font.weight: root.weight
        }
    }
}
