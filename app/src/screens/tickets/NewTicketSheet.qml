import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// Starts a ticket: a subject and a first message. Created for one opening and destroyed when it closes, with its
// texts and any request still on its way.
BottomSheet {
    id: sheet
    objectName: "newTicketSheet"
    title: qsTr("tickets.new")
    bottomPadding: 20

    NewTicketSheetState {
        id: sheetState
        onCreated: sheet.close()
    }
    
    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        spacing: 0

        TextField {
            id: subject
            objectName: "subjectField"
            Layout.fillWidth: true
            Layout.topMargin: 8
            leftPadding: 16
            rightPadding: 16
            // Room above the text for the label once it has moved up.
            topPadding: 24
            bottomPadding: 8
            focus: true
            color: AppTheme.palette.text
            selectionColor: AppTheme.primary
            selectedTextColor: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            selectByMouse: true
            Accessible.name: qsTr("tickets.subject")
            background: Rectangle {
                radius: 14
                color: AppTheme.current.inputFill
                border.width: subject.activeFocus ? 1 : 0
                border.color: AppTheme.current.inputFocusedBorder
            }
            onTextChanged: if (text !== sheetState.subject) sheetState.subject = text
            onAccepted: message.forceActiveFocus()
            FieldLabel {
                objectName: "subjectLabel"
                field: subject
                text: qsTr("tickets.subject")
                restY: (subject.height - height) / 2
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            // Three to five lines; longer messages scroll inside.
            readonly property real lineHeight: message.font.pixelSize * 1.45
            implicitHeight: Math.min(Math.max(message.implicitHeight, 3 * lineHeight + 40), 5 * lineHeight + 40)
            radius: 14
            color: AppTheme.current.inputFill
            border.width: message.activeFocus ? 1 : 0
            border.color: AppTheme.current.inputFocusedBorder
            // Aligned with where the text starts, not centred.
            FieldLabel {
                objectName: "messageLabel"
                z: 1
                field: message
                text: qsTr("tickets.message")
                restY: 26
            }
            Flickable {
                anchors.fill: parent
                clip: true
                contentHeight: message.implicitHeight
                TextArea.flickable: TextArea {
                    id: message
                    objectName: "messageField"
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 26
                    bottomPadding: 14
                    background: null
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: AppTheme.palette.text
                    selectionColor: AppTheme.primary
                    selectedTextColor: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 15
                    selectByMouse: true
                    Accessible.name: qsTr("tickets.message")
                    onTextChanged: if (text !== sheetState.message) sheetState.message = text
                    Keys.onPressed: (event) => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & Qt.ControlModifier)) {
                            sheetState.send()
                            event.accepted = true
                        }
                    }
                }
            }
        }

        FilledButton {
            id: sendButton
            objectName: "sendTicketButton"
            Layout.fillWidth: true
            Layout.topMargin: 16
            implicitHeight: 50
            fill: "#E50914"
            enabled: !sheetState.sending
            text: sheetState.sending ? "" : qsTr("tickets.send")
            onClicked: sheetState.send()
            Spinner {
                anchors.centerIn: parent
                visible: sheetState.sending
                width: 18
                height: 18
                stroke: 2
                color: "white"
            }
        }
    }
}
