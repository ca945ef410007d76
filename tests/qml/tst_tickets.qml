import QtQuick
import QtQuick.Controls
import QtTest
import Lumora

// The support pages in a real window against the loopback service: the list and its tiles, a thread with both sides
// in both reading directions, the reply box, a closed thread, and the new-ticket sheet.
Item {
    id: root
    width: 900
    height: 700
    // As the program's root does.
    LayoutMirroring.enabled: L10n.rtl
    LayoutMirroring.childrenInherit: true

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }

    TestCase {
        name: "Tickets"
        when: windowShown

        function findAll(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, out)
            return out
        }
        function first(item, name) {
            return findAll(item, name, [])[0]
        }
        function texts(item, out) {
            if (item.text !== undefined && typeof item.text === "string" && item.visible && item.text !== "")
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                texts(item.children[i], out)
            return out
        }
        function shot(name) {
            if (fixture.screenshotDir() !== "") {
                waitForRendering(root)
                grabImage(root).save(fixture.screenshotDir() + "/" + name + ".png")
            }
        }
        function openList() {
            Navigator.open("tickets", { title: qsTr("tickets.title") })
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            tryVerify(() => findAll(page, "ticketTile", []).length === 4)
            return page
        }
        function openThread(id) {
            Navigator.open("ticket", { ticketId: id })
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            tryVerify(() => page.ticket !== undefined)
            return page
        }
        function cleanup() {
            L10n.setLanguage("en")
            nav.pop(null, StackView.Immediate)
        }

        // Every status: the known ones in their colours, pending and a missing status in amber under their own keys;
        // dates in UTC as year-month-day, nothing after the dot without one; service texts never read as markup.
        function test_list() {
            const page = openList()
            const tiles = findAll(page, "ticketTile", [])
            const row = (i) => ({ lines: texts(tiles[i], []), colour: first(tiles[i], "ticketStatus").label.color.toString() })
            compare(row(0).lines, ["Playback stutters", "4 · 2025-03-13", "Answered"])
            compare(row(0).colour, "#34c759")
            compare(row(1).lines[1], "2 · 2025-02-01")
            compare(row(1).lines[2], "Closed")
            compare(row(1).colour, "#9a9aa8")
            compare(row(2).lines, ["<b>Markup</b>", "1 · ", "Pending"])
            compare(row(2).colour, "#f5c518")
            compare(row(3).lines, ["No status", "0 · ", "Open"])
            compare(row(3).colour, "#f5c518")
            compare(first(tiles[2], "ticketSubject").textFormat, Text.PlainText)
            // The long subject stays on one line.
            verify(first(tiles[1], "ticketSubject").truncated)
            shot("tickets-list")

            // F5 and Ctrl+R fetch again; the tickets stay on screen meanwhile.
            const asked = fixture.requestsTo("/api/v1/me/tickets")
            page.forceActiveFocus()
            keyClick(Qt.Key_F5)
            verify(findAll(page, "ticketTile", []).length === 4)
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets") === asked + 1)
            tryVerify(() => !page.loadState.refreshing)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets") === asked + 2)
            tryVerify(() => findAll(page, "ticketTile", []).length === 4)
        }

        // A failed load is never "no tickets": the reason shows with a retry, which then loads the list.
        function test_listFailureShowsTheErrorAndRetries() {
            fixture.answerOnce("GET", "/api/v1/me/tickets", 500, "{}")
            Navigator.open("tickets", {})
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            const error = first(page, "statusError")
            tryVerify(() => error.visible)
            verify(!first(page, "statusEmpty").visible)
            verify(!first(page, "ticketsList").visible)
            verify(texts(error, []).indexOf("Server error (500). Please try again.") >= 0,
                   texts(error, []).join(" | "))
            mouseClick(findAll(error, "", []).filter((i) => i.text === qsTr("common.retry"))[0])
            tryVerify(() => findAll(page, "ticketTile", []).length === 4)
            verify(!error.visible)
        }

        // An empty list, loaded, says so.
        function test_emptyListSaysSo() {
            fixture.answerOnce("GET", "/api/v1/me/tickets", 200, "{\"data\":[]}")
            Navigator.open("tickets", {})
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const empty = first(nav.currentItem, "statusEmpty")
            tryVerify(() => empty.visible)
            compare(texts(empty, []), ["support_agent", "No support tickets yet"])
            verify(!first(nav.currentItem, "statusError").visible)
        }

        // A tile opens its thread; closing the thread fetches the list again.
        function test_tileOpensThreadAndBackReloads() {
            const page = openList()
            const asked = fixture.requestsTo("/api/v1/me/tickets")
            mouseClick(findAll(page, "ticketTile", [])[1])
            tryVerify(() => nav.depth === 3 && !nav.busy)
            compare(nav.currentItem.objectName, "ticketDetailScreen")
            tryVerify(() => nav.currentItem.ticket !== undefined)
            compare(nav.currentItem.ticket.id, 2)
            Navigator.pop()
            tryVerify(() => nav.depth === 2 && !nav.busy)
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets") === asked + 1)
            tryVerify(() => findAll(page, "ticketTile", []).length === 4)
        }

        // Staff at the left edge, the user (and a message without sender) at the right, in both directions; no bubble
        // wider than 78 % of the window, the endless word wrapped inside it.
        function test_bubbles_data() {
            return [{ tag: "en", language: "en" }, { tag: "fa", language: "fa" }]
        }
        function test_bubbles(data) {
            L10n.setLanguage(data.language)
            const page = openThread(1)
            tryVerify(() => findAll(page, "bubble", []).length === 4)
            const thread = first(page, "ticketThread")
            thread.positionViewAtBeginning()
            waitForRendering(root)
            const boxes = findAll(page, "bubbleBox", [])
            const admin = [false, true, false, true]
            for (let i = 0; i < boxes.length; ++i) {
                const box = boxes[i]
                const left = box.mapToItem(root, 0, 0).x
                const right = left + box.width
                if (admin[i])
                    compare(left, 16, "message " + i)
                else
                    compare(right, root.width - 16, "message " + i)
                verify(box.width <= 0.78 * root.width + 0.5, "message " + i)
                const body = first(box, "bubbleText")
                compare(body.textFormat, Text.PlainText)
                compare(body.color.toString(), admin[i] ? AppTheme.palette.text.toString() : "#ffffff")
                compare(box.border.width, admin[i] ? 1 : 0)
            }
            // The endless word wraps at the bubble's widest.
            compare(boxes[2].width, 0.78 * root.width)
            verify(first(boxes[2], "bubbleText").lineCount > 1)
            compare(first(boxes[2], "bubbleText").text.indexOf("<b>bold</b>"), 0)
            compare(first(page, "ticketBar").title, "پخش قطع می‌شود")
            if (data.language === "fa") {
                thread.positionViewAtBeginning()
                shot("ticket-thread-fa")
            }
        }

        // Only spaces send nothing; a reply is sent trimmed, the answer replaces the thread and the box empties.
        function test_reply() {
            const page = openThread(1)
            const input = first(page, "replyInput")
            const send = first(page, "sendButton")
            verify(first(page, "composer").visible)
            verify(!first(page, "closedNote").visible)
            input.text = "   \n  "
            mouseClick(send)
            wait(50)
            compare(fixture.requestsTo("/api/v1/me/tickets/1/reply"), 0)
            input.text = "  Still stutters  "
            mouseClick(send)
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets/1/reply") === 1)
            tryVerify(() => findAll(page, "bubble", []).length === 2)
            compare(JSON.parse(fixture.lastBody("/api/v1/me/tickets/1/reply")), { body: "Still stutters" })
            compare(input.text, "")
            verify(send.enabled)

            // A refused reply keeps the text.
            fixture.answerOnce("POST", "/api/v1/me/tickets/1/reply", 422, '{"message":"no"}')
            input.text = "Again"
            mouseClick(send)
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets/1/reply") === 2)
            tryVerify(() => send.enabled)
            compare(input.text, "Again")
            compare(findAll(page, "bubble", []).length, 2)

            // Shift+Enter starts a new line; Enter sends.
            input.forceActiveFocus()
            input.text = ""
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            keyClick(Qt.Key_B)
            compare(input.text, "a\nb")
            compare(fixture.requestsTo("/api/v1/me/tickets/1/reply"), 2)
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets/1/reply") === 3)
            compare(JSON.parse(fixture.lastBody("/api/v1/me/tickets/1/reply")), { body: "a\nb" })
        }

        // A closed ticket: the note and no reply box; its empty subject is still the title.
        function test_closedThread() {
            const page = openThread(2)
            verify(!first(page, "composer").visible)
            verify(first(page, "closedNote").visible)
            compare(first(page, "closedNote").text, "This ticket is closed. Open a new ticket if you still need help.")
            compare(first(page, "ticketBar").title, "")
        }

        // A thread that did not load says why and offers a retry, which then shows it; never "no tickets".
        function test_threadFailureShowsTheErrorAndRetries() {
            fixture.answerOnce("GET", "/api/v1/me/tickets/1", 500, "{}")
            Navigator.open("ticket", { ticketId: 1 })
            tryVerify(() => nav.depth === 2 && !nav.busy)
            const page = nav.currentItem
            const error = first(page, "statusError")
            tryVerify(() => error.visible)
            verify(texts(error, []).indexOf("Server error (500). Please try again.") >= 0,
                   texts(error, []).join(" | "))
            verify(texts(page, []).indexOf("No support tickets yet") < 0)
            compare(first(page, "ticketBar").title, "Support")
            verify(!first(page, "composer").visible)
            mouseClick(findAll(error, "", []).filter((i) => i.text === qsTr("common.retry"))[0])
            tryVerify(() => first(page, "composer").visible)
            verify(!error.visible)
        }

        function sheetOf(page) {
            mouseClick(first(page, "newTicketButton"))
            let sheet = null
            tryVerify(() => (sheet = findChild(page, "newTicketSheet")) !== null && sheet.opened)
            return sheet
        }

        // Dismissed or sent, the list is fetched again; a failure keeps both texts; both texts are needed.
        function test_sheet() {
            const page = openList()
            let asked = fixture.requestsTo("/api/v1/me/tickets")
            let sheet = sheetOf(page)
            keyClick(Qt.Key_Escape)
            tryVerify(() => findChild(page, "newTicketSheet") === null)
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets") === asked + 1)

            L10n.setLanguage("fa")
            sheet = sheetOf(page)
            const subject = findChild(sheet.contentItem, "subjectField")
            const message = findChild(sheet.contentItem, "messageField")
            const send = findChild(sheet.contentItem, "sendTicketButton")
            // Labels rest in place of the text until the field has focus or text.
            tryCompare(findChild(sheet.contentItem, "messageLabel"), "y", 26)
            verify(findChild(sheet.contentItem, "subjectLabel").raised)
            subject.text = "  "
            message.text = "Hello"
            mouseClick(send)
            wait(50)
            compare(fixture.lastBody("/api/v1/me/tickets"), "")
            subject.text = "پخش قطع می‌شود"
            message.text = "سلام، پخش فیلم هر چند دقیقه یک بار قطع می‌شود."
            message.forceActiveFocus()
            tryCompare(findChild(sheet.contentItem, "messageLabel"), "y", 6)
            shot("ticket-new-sheet")

            fixture.answerOnce("POST", "/api/v1/me/tickets", 500, "{}")
            subject.text = " New "
            message.text = "\nHello\n"
            mouseClick(send)
            tryVerify(() => fixture.lastBody("/api/v1/me/tickets") !== "")
            tryVerify(() => send.enabled)
            verify(sheet.opened)
            compare(subject.text, " New ")
            compare(message.text, "\nHello\n")

            asked = fixture.requestsTo("/api/v1/me/tickets")
            mouseClick(send)
            tryVerify(() => findChild(page, "newTicketSheet") === null)
            compare(JSON.parse(fixture.lastBody("/api/v1/me/tickets")), { subject: "New", body: "Hello" })
            // The two POSTs and the fetch after closing.
            tryVerify(() => fixture.requestsTo("/api/v1/me/tickets") === asked + 2)
        }
    }
}
