import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The offer of a newer release. A forced one has no way out but its download button.
Dialog {
    id: dialog
    readonly property alias check: check

    objectName: "updateDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: check.forced ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    background: Rectangle {
        color: AppTheme.palette.surface
        radius: 20
    }
    onClosed: check.dialogClosed()
    onAboutToShow: {
        const item = dialog.contentItem ? dialog.contentItem.parent : null
        if (item)
            item.Accessible.name = Qt.binding(() => qsTr("update.title"))
    }

    UpdateCheckState {
        id: check
        onOpenRequested: dialog.open()
        onCloseRequested: dialog.close()
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppIcon {
                objectName: "updateIcon"
                name: "system_update"
                color: AppTheme.primary
                size: 26
            }
            AppText {
                Layout.fillWidth: true
                text: qsTr("update.title")
                wrapMode: Text.Wrap
                font.pixelSize: 18
                font.weight: Font.Bold
            }
        }
        AppText {
            objectName: "updateMessage"
            Layout.fillWidth: true
            Layout.topMargin: 16
            wrapMode: Text.Wrap
            text: L10n.format(qsTr("update.message"), { version: check.latestVersion })
            font.pixelSize: 14
            lineHeight: 1.3
        }
        AppText {
            objectName: "updateChangelog"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: check.changelog !== ""
            wrapMode: Text.Wrap
            text: check.changelog
            color: AppTheme.palette.textMuted
            font.pixelSize: 13
            lineHeight: 1.3
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 20
            spacing: 8
            TextButton {
                objectName: "laterButton"
                visible: !check.forced
                text: qsTr("update.later")
                color: AppTheme.palette.textMuted
                onClicked: check.later()
            }
            FilledButton {
                objectName: "updateNowButton"
                text: qsTr("update.now")
                enabled: check.hasLink
                opacity: enabled ? 1 : 0.4
                onClicked: check.updateNow()
            }
        }
    }
}
