import QtQuick
import Lumora

// The home page's shape while the first feed is on its way.
Item {
    id: root
    clip: true

    property color shade: AppTheme.palette.surfaceAlt
    SequentialAnimation on shade {
        running: root.visible
        loops: Animation.Infinite
        ColorAnimation { to: AppTheme.palette.surface; duration: 800; easing.type: Easing.InOutQuad }
        ColorAnimation { to: AppTheme.palette.surfaceAlt; duration: 800; easing.type: Easing.InOutQuad }
    }

    Column {
        width: root.width
        spacing: 16
        Rectangle {
            width: parent.width
            height: 480
            color: root.shade
        }
        Repeater {
            model: 3
            // Anchored rather than placed, so right-to-left layouts start the rails at the right.
            Column {
                x: 16
                width: root.width - 32
                spacing: 10
                Rectangle {
                    anchors.left: parent.left
                    width: 140
                    height: 16
                    radius: 6
                    color: root.shade
                }
                Row {
                    anchors.left: parent.left
                    spacing: 12
                    Repeater {
                        model: 4
                        Rectangle {
                            width: 130
                            height: 195
                            radius: 14
                            color: root.shade
                        }
                    }
                }
            }
        }
    }
}
