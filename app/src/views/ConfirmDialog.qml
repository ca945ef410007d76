import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// A modal question with two answers: a quiet one that keeps things as they are and a red one that acts.
// Dismissing it counts as the quiet answer.
Dialog {
    id: dialog
    property string heading
    property string message
    property string cancelText: qsTr("common.cancel")
    property string confirmText
    signal confirmed()
    // The quiet answer given with its button (dismissing gives neither signal).
    signal declined()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    padding: 24
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    // Announced as a dialog by its question; the dialog is the popup's own item.
    onAboutToShow: {
        const item = dialog.contentItem ? dialog.contentItem.parent : null
        if (item) {
            item.Accessible.name = Qt.binding(() => dialog.heading)
            item.Accessible.description = Qt.binding(() => dialog.message)
        }
    }
    background: Rectangle {
        color: AppTheme.palette.surface
        radius: 18
    }
    contentItem: ColumnLayout {
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: dialog.heading
            wrapMode: Text.Wrap
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        AppText {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: dialog.message
            color: AppTheme.palette.textMuted
            font.pixelSize: 14
            lineHeight: 1.3
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            spacing: 8
            TextButton {
                objectName: "cancelButton"
                text: dialog.cancelText
                color: AppTheme.palette.textMuted
                // The answer goes out before the dialog closes, so a listener of `closed` knows it was given.
                onClicked: {
                    dialog.declined()
                    dialog.close()
                }
            }
            FilledButton {
                objectName: "confirmButton"
                text: dialog.confirmText
                onClicked: {
                    dialog.confirmed()
                    dialog.close()
                }
            }
        }
    }
}
