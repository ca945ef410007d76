import QtQuick
import QtQuick.Controls
import Lumora

// The user's support tickets, fetched when the page opens, after the new-ticket sheet closes, after a thread is
// closed and when pulled down (or F5 / Ctrl+R).
FocusScope {
    id: page
    objectName: "ticketsScreen"
    focus: true
    // The route's title input; the bar follows the interface language instead.
    property string title
    readonly property var loadState: listState

    TicketsScreenState {
        id: listState
        onSheetRequested: sheetComponent.createObject(page).open()
    }
    Component.onCompleted: listState.load()

    Component {
        id: sheetComponent
        // One sheet per opening, gone with its texts once closed.
        NewTicketSheet {
            id: sheet
            onClosed: {
                sheet.destroy()
                listState.sheetClosed()
            }
        }
    }

    Rectangle { anchors.fill: parent; color: AppTheme.palette.background }
    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: qsTr("tickets.title")
    }

    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        PageStatusView {
            id: status
            objectName: "ticketsStatus"
            anchors.fill: parent
            z: 1
            status: listState
            empty: listState.tickets.length === 0
            emptyText: qsTr("tickets.empty")
            emptyIcon: "support_agent"
        }

        RefreshableList {
            id: list
            objectName: "ticketsList"
            anchors.fill: parent
            anchors.margins: 16
            visible: listState.loaded && listState.tickets.length > 0
            focus: true
            spacing: 10
            model: visible ? listState.tickets : []
            // Room under the last tile for the floating button.
            footer: Item { width: 1; height: 72 }
            delegate: TicketTile {
                required property var modelData
                width: Math.min(ListView.view.width, 720)
                x: (ListView.view.width - width) / 2
                ticket: modelData
                onTap: listState.openTicket(ticket.id)
            }
            // The keys refresh an empty list too.
            keysActive: page.visible
            refreshing: listState.refreshing
            onRefreshRequested: listState.refresh()
        }
    }

    FilledButton {
        id: newButton
        objectName: "newTicketButton"
        anchors { right: parent.right; bottom: parent.bottom; margins: 20 }
        implicitHeight: 52
        fill: "#E50914"
        icon.name: "add"
        text: qsTr("tickets.new")
        background: Rectangle {
            radius: 16
            color: newButton.down ? Qt.darker(newButton.fill, 1.1) : newButton.hovered ? Qt.lighter(newButton.fill, 1.12) : newButton.fill
            border.width: newButton.visualFocus ? 2 : 0
            border.color: AppTheme.palette.text
        }
        onClicked: listState.newTicket()
    }
}
