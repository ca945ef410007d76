import QtQuick
import Lumora

// "Continue watching?" for a play that found a saved position: resume, start over, or (dismissed) nothing.
ConfirmDialog {
    id: dialog
    required property var player
    property string time
    property bool answered: false

    objectName: "resumeDialog"
    heading: qsTr("resume.title")
    message: L10n.format(qsTr("resume.message"), { time: time })
    cancelText: qsTr("resume.start_over")
    confirmText: qsTr("resume.resume")
    onConfirmed: { answered = true; player.answerResume(1) }
    onDeclined: { answered = true; player.answerResume(0) }
    onClosed: {
        if (!answered)
            player.answerResume(-1)
    }

    Connections {
        target: dialog.player
        function onResumeRequested(time) {
            dialog.time = time
            dialog.answered = false
            dialog.open()
        }
    }
}
