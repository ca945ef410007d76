import QtQuick
import Lumora

// A network image: shimmer while it loads, a film icon when it cannot be shown.
Item {
    id: root
    property string url
    // Image.PreserveAspectCrop is "cover", Image.PreserveAspectFit is "contain".
    property int fit: Image.PreserveAspectCrop
    property real radius: 0
    // Rounded corners are painted over in the colour behind the poster: far cheaper than a mask layer per card.
    property color cornerColor: AppTheme.palette.background

    ImageRequest {
        id: request
        url: root.url
    }

    Item {
        id: content
        anchors.fill: parent

        Rectangle {
            id: shimmer
            anchors.fill: parent
            visible: request.loading || (request.ready && image.status !== Image.Ready && image.status !== Image.Error)
            radius: root.radius
            color: AppTheme.palette.surfaceAlt
            SequentialAnimation on color {
                running: shimmer.visible
                loops: Animation.Infinite
                ColorAnimation { to: AppTheme.palette.surface; duration: 700; easing.type: Easing.InOutQuad }
                ColorAnimation { to: AppTheme.palette.surfaceAlt; duration: 700; easing.type: Easing.InOutQuad }
            }
        }

        Image {
            id: image
            anchors.fill: parent
            source: request.ready ? request.source : ""
            asynchronous: true
            fillMode: root.fit
            // Decoded at the size shown, not the size served.
            sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
            visible: status === Image.Ready
            onStatusChanged: if (status === Image.Error) request.decodeFailed()
        }

        // The outside of each rounded corner, painted in the colour behind the poster.
        Item {
            anchors.fill: parent
            visible: root.radius > 0 && image.visible
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            readonly property string corner: "image://corner/" + Math.round(root.radius) + "/" + root.cornerColor
            readonly property size deviceSize: Qt.size(Math.ceil(root.radius * Screen.devicePixelRatio),
                                                       Math.ceil(root.radius * Screen.devicePixelRatio))
            Image {
                anchors { left: parent.left; top: parent.top }
                width: root.radius; height: root.radius
                source: parent.corner; sourceSize: parent.deviceSize
            }
            Image {
                anchors { right: parent.right; top: parent.top }
                width: root.radius; height: root.radius
                source: parent.corner; sourceSize: parent.deviceSize
                mirror: true
            }
            Image {
                anchors { left: parent.left; bottom: parent.bottom }
                width: root.radius; height: root.radius
                source: parent.corner; sourceSize: parent.deviceSize
                mirrorVertically: true
            }
            Image {
                anchors { right: parent.right; bottom: parent.bottom }
                width: root.radius; height: root.radius
                source: parent.corner; sourceSize: parent.deviceSize
                mirror: true
                mirrorVertically: true
            }
        }

        Rectangle {
            objectName: "fallback"
            anchors.fill: parent
            visible: request.failed
            radius: root.radius
            color: AppTheme.palette.surfaceAlt
            AppIcon {
                anchors.centerIn: parent
                name: "movie"
                size: Math.max(18, Math.min(parent.width, parent.height) * 0.28)
                color: AppTheme.palette.textMuted
            }
        }
    }
}
