import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Lumora

// The download control of a movie or an episode. It shows the download's entry it is given: nothing without an
// address, a crossed-out icon where downloads are not allowed, a ring while it runs, a green mark once it is done,
// and otherwise (never started, or failed) a button that asks for the download (startRequested). Only that button
// takes clicks. `downloadEnabled` is the title's or episode's download flag; the page wires the entry and the start.
Item {
    id: root
    property var url
    // The download's entry (status and progress), or undefined when there is none.
    property var entry
    property bool downloadEnabled: true
    property bool compact: false
    // What it downloads, in its name for screen readers (a list of episodes has one control each).
    property string subject

    readonly property real iconSize: compact ? 22 : 26
    readonly property bool hasUrl: url !== undefined && url !== null && url !== ""
    // "none", "unavailable", "done", "progress" or "start".
    readonly property string look: !hasUrl ? "none"
        : !downloadEnabled ? "unavailable"
        : entry !== undefined && entry !== null && entry.status === "completed" ? "done"
        : entry !== undefined && entry !== null && entry.status === "downloading" ? "progress"
        : "start"

    objectName: "downloadButton"
    implicitWidth: look === "none" ? 0 : look === "start" ? iconSize + (compact ? 4 : 12) : iconSize
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    visible: look !== "none"

    signal startRequested()

    AppIcon {
        objectName: "downloadUnavailable"
        anchors.centerIn: parent
        visible: root.look === "unavailable"
        name: "file_download_off"
        size: root.iconSize
        color: AppTheme.palette.textMuted
        opacity: 0.6
        HoverHandler { id: unavailableHover }
        ToolTip.visible: visible && unavailableHover.hovered
        ToolTip.text: qsTr("downloads.unavailable")
        ToolTip.delay: 300
        Accessible.role: Accessible.StaticText
        Accessible.name: ToolTip.text
        Accessible.ignored: !visible
    }
    AppIcon {
        objectName: "downloadDone"
        anchors.centerIn: parent
        visible: root.look === "done"
        name: "download_done"
        size: root.iconSize
        color: "#34C759"
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("downloads.downloaded")
        Accessible.ignored: !visible
    }
    ProgressRing {
        objectName: "downloadProgress"
        anchors.centerIn: parent
        visible: root.look === "progress"
        width: root.iconSize
        height: root.iconSize
        stroke: 2.5
        color: AppTheme.primary
        value: visible ? root.entry.progress : 0
        indeterminate: visible && root.entry.progress === 0
        Accessible.role: Accessible.ProgressBar
        Accessible.name: qsTr("downloads.downloading")
        Accessible.ignored: !visible
    }
    T.AbstractButton {
        id: startButton
        Accessible.onPressAction: if (startButton.enabled && startButton.visible) startButton.clicked()
        objectName: "downloadStart"
        anchors.fill: parent
        visible: root.look === "start"
        enabled: visible
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        text: qsTr("downloads.download")
        Accessible.name: root.subject !== "" ? text + ": " + root.subject : text
        Keys.onReturnPressed: startButton.clicked()
        Keys.onEnterPressed: startButton.clicked()
        onClicked: root.startRequested()
        background: Rectangle {
            radius: width / 2
            color: AppTheme.palette.text
            opacity: startButton.down ? 0.2 : startButton.hovered || startButton.visualFocus ? 0.1 : 0
        }
        contentItem: AppIcon {
            name: "download"
            size: root.iconSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        ToolTip.visible: hovered
        ToolTip.text: text
        ToolTip.delay: 300
    }
}
