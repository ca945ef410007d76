import QtQuick
import Lumora

// The download control of a movie or an episode on the title page: the shared control fed with this download's
// entry, and a start that goes through the gate (every download needs a plan, free titles included).
DownloadButton {
    id: control
    property string key
    property string title
    property var posterUrl

    subject: title
    entry: DownloadsProvider.revision >= 0 && hasUrl ? DownloadsProvider.itemForKey(key) : undefined
    onStartRequested: {
        if (AccessGate.subscribed())
            DownloadsProvider.start(control.key, control.url, control.title,
                                    control.posterUrl === undefined ? null : control.posterUrl)
    }
}
