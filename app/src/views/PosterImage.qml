import QtQuick
import Qt5Compat.GraphicalEffects
import Lumora

// A network image: shimmer while it loads, a film icon when it cannot be shown.
Item {
    id: root
    property string url
    // Image.PreserveAspectCrop is "cover", Image.PreserveAspectFit is "contain".
    property int fit: Image.PreserveAspectCrop
    property real radius: 0

    ImageRequest {
        id: request
        url: root.url
    }

    Item {
        id: content
        anchors.fill: parent
        layer.enabled: root.radius > 0
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: content.width
                height: content.height
                radius: root.radius
            }
        }

        Rectangle {
            id: shimmer
            anchors.fill: parent
            visible: request.loading || (request.ready && image.status !== Image.Ready && image.status !== Image.Error)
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

        Rectangle {
            objectName: "fallback"
            anchors.fill: parent
            visible: request.failed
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
