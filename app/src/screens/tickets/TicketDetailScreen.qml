import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// One ticket's thread, fetched when the page opens and again while it is open, with a reply box unless the
// ticket is closed.
FocusScope {
    id: page
    objectName: "ticketDetailScreen"
    focus: true
    property var ticketId
    readonly property var ticket: threadState.ticket

    TicketDetailState {
        id: threadState
        ticketId: page.ticketId
        onReplyFailed: (message) => Messages.showSnack(message, false)
    }
    Component.onCompleted: threadState.load()
    // The staff's answers arrive while the thread is open.
    Timer {
        objectName: "threadRefresh"
        interval: 5000
        repeat: true
        running: page.visible && page.ticket !== undefined && !page.ticket.closed
        onTriggered: threadState.refresh()
    }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        objectName: "ticketBar"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        // The subject once known, even an empty one.
        title: page.ticket !== undefined ? page.ticket.subject : qsTr("tickets.title")
    }

    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        // The spinner, or the failure with its retry; a failed refresh of an open thread is one line over it.
        PageStatusView {
            objectName: "threadStatus"
            z: 1
            anchors.fill: parent
            status: threadState
        }

        ColumnLayout {
            anchors.fill: parent
            visible: page.ticket !== undefined
            spacing: 0

            ListView {
                id: messageList
                objectName: "ticketThread"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                topMargin: 16
                bottomMargin: 6
                model: page.ticket !== undefined ? page.ticket.messages : []
                ScrollBar.vertical: ScrollBar {}
                delegate: Bubble {
                    required property var modelData
                    x: 16
                    width: ListView.view.width - 32
                    message: modelData
                }
                // The latest message in view, when the thread opens and after each reply.
                onCountChanged: Qt.callLater(messageList.positionViewAtEnd)
            }

            AppText {
                objectName: "closedNote"
                Layout.fillWidth: true
                visible: page.ticket !== undefined && page.ticket.closed
                padding: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("tickets.closed_note")
                color: AppTheme.palette.textMuted
                font.pixelSize: 13
            }

            RowLayout {
                id: composer
                objectName: "composer"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                visible: page.ticket !== undefined && !page.ticket.closed
                spacing: 8

                Rectangle {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    // One to four lines; longer replies scroll inside.
                    readonly property real lineHeight: input.font.pixelSize * 1.45
                    implicitHeight: Math.min(Math.max(input.implicitHeight, lineHeight + 20), 4 * lineHeight + 20)
                    radius: 24
                    color: AppTheme.current.inputFill
                    Flickable {
                        id: scroller
                        anchors.fill: parent
                        clip: true
                        contentHeight: input.implicitHeight
                        TextArea.flickable: TextArea {
                            id: input
                            objectName: "replyInput"
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 10
                            bottomPadding: 10
                            background: null
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            placeholderText: qsTr("tickets.reply_hint")
                            placeholderTextColor: AppTheme.palette.textMuted
                            color: AppTheme.palette.text
                            selectionColor: AppTheme.primary
                            selectedTextColor: "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 14
                            selectByMouse: true
                            focus: true
                            Accessible.name: qsTr("tickets.reply_hint")
                            onTextChanged: if (text !== threadState.composer) threadState.composer = text
                            Connections {
                                target: threadState
                                // Cleared after a reply went through.
                                function onComposerChanged() {
                                    if (input.text !== threadState.composer)
                                        input.text = threadState.composer
                                }
                            }
                            // Enter sends, as in chat programs; Shift+Enter starts a new line.
                            Keys.onPressed: (event) => {
                                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                        && !(event.modifiers & Qt.ShiftModifier)) {
                                    threadState.send()
                                    event.accepted = true
                                }
                            }
                        }
                    }
                }

                RoundButton {
                    id: sendButton
                    objectName: "sendButton"
                    Layout.alignment: Qt.AlignBottom
                    implicitWidth: 48
                    implicitHeight: 48
                    enabled: !threadState.sending
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: qsTr("tickets.send")
                    onClicked: threadState.send()
                    background: Rectangle {
                        radius: 24
                        color: sendButton.down ? Qt.darker("#E50914", 1.1) : sendButton.hovered ? Qt.lighter("#E50914", 1.12) : "#E50914"
                        border.width: sendButton.visualFocus ? 2 : 0
                        border.color: AppTheme.palette.text
                    }
                    contentItem: Item {
                        AppIcon {
                            anchors.centerIn: parent
                            visible: !threadState.sending
                            // The arrow points the way text runs.
                            name: "send"
                            size: 22
                            color: "white"
                            transform: Scale { xScale: L10n.rtl ? -1 : 1; origin.x: 11 }
                        }
                        Spinner {
                            anchors.centerIn: parent
                            visible: threadState.sending
                            width: 18
                            height: 18
                            stroke: 2
                            color: "white"
                        }
                    }
                }
            }
        }
    }
}
