import QtQuick
import Lumora

// One message of a thread: the staff's at the left edge, the user's at the right, in every reading direction.
Item {
    id: bubble
    objectName: "bubble"
    required property var message
    readonly property bool fromStaff: message.isAdmin
    // The window's width bounds the bubble, not the list's.
    readonly property real maxWidth: 0.78 * (Window.window ? Window.window.width : width)

    // Sides are fixed: no mirroring below this item.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    implicitHeight: box.height + 10

    Rectangle {
        id: box
        objectName: "bubbleBox"
        width: body.width + 28
        // The taller lines leave their spare room under the text: half of it goes above, so the text sits centred.
        height: body.height + 20 - body.spare / 2
        x: bubble.fromStaff ? 0 : bubble.width - width
        radius: 16
        color: bubble.fromStaff ? AppTheme.palette.surface : "#E50914"
        border.width: bubble.fromStaff ? 1 : 0
        border.color: AppTheme.palette.divider

        Text {
            id: body
            objectName: "bubbleText"
            x: 14
            y: 10 + spare / 2
            readonly property real spare: (lineHeight - 1) * metrics.height
            width: Math.min(Math.ceil(natural.implicitWidth), bubble.maxWidth - 28)
            text: bubble.message.body
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: bubble.fromStaff ? AppTheme.palette.text : "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            lineHeight: 1.4
        }
    }
    FontMetrics {
        id: metrics
        font: body.font
    }
    // The body unwrapped: its widest line is the most the bubble needs.
    Text {
        id: natural
        visible: false
        text: body.text
        textFormat: Text.PlainText
        font: body.font
    }
}
