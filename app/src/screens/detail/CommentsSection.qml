import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The end of a title's page: the composer, then the first page of comments.
ColumnLayout {
    id: section
    objectName: "commentsSection"
    required property var item
    readonly property alias state: comments
    readonly property alias composer: input

    spacing: 0

    CommentsSectionState {
        id: comments
        Component.onCompleted: open(section.item)
        onSent: {
            input.clear()
            input.focus = false
        }
    }

    SectionHeader {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        title: qsTr("comments.title")
    }
    Item { Layout.preferredHeight: 12 }

    // The composer: grows with its text up to four lines, then scrolls; Ctrl+Enter sends.
    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 8
        Rectangle {
            objectName: "composerBox"
            Layout.fillWidth: true
            implicitHeight: Math.min(input.contentHeight, fourLines.height) + 24
            radius: 14
            color: AppTheme.palette.surfaceAlt
            border.width: input.activeFocus ? 1 : 0
            border.color: AppTheme.palette.divider
            AppText {
                id: fourLines
                visible: false
                text: "\n\n\n"
                font.pixelSize: 14
            }
            ScrollView {
                id: scroller
                anchors { fill: parent; leftMargin: 14; rightMargin: 14; topMargin: 12; bottomMargin: 12 }
                clip: true
                TextArea {
                    id: input
                    objectName: "commentInput"
                    padding: 0
                    background: null
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    placeholderText: qsTr("comments.add_hint")
                    placeholderTextColor: AppTheme.palette.textMuted
                    color: AppTheme.palette.text
                    selectionColor: AppTheme.primary
                    selectedTextColor: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    selectByMouse: true
                    Accessible.name: qsTr("comments.add_hint")
                    Keys.onPressed: (event) => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & Qt.ControlModifier)) {
                            comments.send(input.text)
                            event.accepted = true
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ToggleSwitch {
                id: spoilerSwitch
                objectName: "spoilerSwitch"
                checked: comments.spoiler
                onToggled: comments.spoiler = checked
                Accessible.name: qsTr("comments.spoiler")
            }
            AppText {
                text: qsTr("comments.spoiler")
                font.pixelSize: 13
                color: AppTheme.palette.textMuted
            }
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "sendComment"
                enabled: !comments.sending
                text: comments.sending ? "" : qsTr("comments.send")
                onClicked: comments.send(input.text)
                Spinner {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: comments.sending
                }
            }
        }
    }
    Item { Layout.preferredHeight: 16 }

    StatusLine {
        objectName: "commentsStatus"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        status: comments
    }
    AppText {
        objectName: "commentsEmpty"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 12
        Layout.bottomMargin: 12
        // Only after the service answered with none: a failure is not "no comments yet".
        visible: comments.loaded && !comments.loading && comments.count === 0
        text: qsTr("comments.empty")
        color: AppTheme.palette.textMuted
        wrapMode: Text.Wrap
    }
    // Rows, not a list value: a new comment adds one tile and leaves the others (and what they reveal) alone.
    Repeater {
        objectName: "commentRepeater"
        model: comments.commentModel
        delegate: CommentTile {
            Layout.fillWidth: true
        }
    }
    Item { Layout.preferredHeight: 8 }
}
