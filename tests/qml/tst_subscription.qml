import QtQuick
import QtQuick.Controls
import QtTest
import Lumora
import "qrc:/Lumora/screens/subscription"
import "qrc:/Lumora/screens/account"

// The plans page, its cards, the account's subscription card and the payment history, in a real window against the
// loopback service.
Item {
    id: root
    width: 900
    height: 800

    PageStack {
        id: nav
        anchors.fill: parent
        initialItem: Item { }
    }
    Component {
        id: planComponent
        PlanCard { width: 600 }
    }
    Component {
        id: cardComponent
        SubscriptionCard { width: 600 }
    }

    TestCase {
        name: "Subscription"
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
        function openPage(route) {
            Navigator.open(route, {})
            tryVerify(() => nav.depth === 2 && !nav.busy)
            return nav.currentItem
        }
        function cleanup() {
            nav.pop(null, StackView.Immediate)
        }

        // Before any plans are known: the failure with its retry, then the cards in the service's order.
        function test_1_failureThenPlans() {
            fixture.answerOnce("GET", "/api/v1/plans", 500, "{}")
            const page = openPage("subscription")
            const error = first(first(page, "plansStatus"), "statusError")
            tryVerify(() => error.visible)
            compare(error.message, "Server error (500). Please try again.")
            // The service answered: no "connection problem" over its own error.
            compare(first(error, "errorHeading").text, "Couldn't load this")
            error.retry()
            tryVerify(() => findAll(page, "planCard", []).length === 2)
            verify(!error.visible)
            const cards = findAll(page, "planCard", [])
            compare(cards[0].plan.name, "Monthly")
            // The fractional price shows its whole part, grouped, and the currency the service left out.
            compare(first(cards[0], "planPrice").text, "1,490,000")
            verify(texts(cards[0], []).indexOf("IRR") >= 0)
            verify(texts(cards[0], []).indexOf("For 30 days") >= 0)
            verify(texts(cards[0], []).indexOf("Full HD") >= 0)
            // A visitor has no current plan.
            verify(!first(page, "activeCard").visible)
            // Opened again, the plans are not asked for again.
            const asked = fixture.requestsTo("/api/v1/plans")
            cleanup()
            const again = openPage("subscription")
            tryVerify(() => findAll(again, "planCard", []).length === 2)
            wait(50)
            compare(fixture.requestsTo("/api/v1/plans"), asked)
        }

        function test_planCard() {
            const plan = SubscriptionProvider.plans[0]
            const card = createTemporaryObject(planComponent, root, { plan: plan })
            const button = first(card, "subscribeButton")
            verify(button.enabled)
            compare(button.text, "Subscribe")
            let pressed = 0
            card.subscribe.connect(() => ++pressed)
            mouseClick(button)
            compare(pressed, 1)
            // Busy: no label, a spinner, and no second press.
            card.busy = true
            verify(!button.enabled)
            compare(button.text, "")
            mouseClick(button)
            compare(pressed, 1)
            // A plan without description or features shows neither.
            const plain = createTemporaryObject(planComponent, root, { plan: SubscriptionProvider.plans[1] })
            verify(texts(plain, []).indexOf("To get started") < 0)
            compare(first(plain, "planPrice").text, "14,900,000")
        }

        // In Persian the price has Persian digits and Persian grouping.
        function test_persianDigits() {
            L10n.setLanguage("fa")
            const card = createTemporaryObject(planComponent, root, { plan: SubscriptionProvider.plans[0] })
            L10n.setLanguage("en")
            compare(first(card, "planPrice").text, "۱٬۴۹۰٬۰۰۰")
        }

        function test_subscriptionCard_data() {
            return [
                { tag: "active with an end", json: '{"is_active":true,"ends_at":"2027-01-02T23:30:00+03:30","plan":{"name":"Gold"}}',
                  active: true, lines: ["verified", "Current plan", "Gold", "Active until 2027/01/02"] },
                { tag: "active, no plan name, no end", json: '{"is_active":true}', active: true, lines: ["verified", "Current plan", "—"] },
                { tag: "expired with an end still ahead", json: '{"is_active":false,"ends_at":"2099-01-01T00:00:00Z"}',
                  active: false, lines: ["lock", "You don't have an active subscription", "Subscribe", "Subscribe"] },
                { tag: "none", json: "", active: false, lines: ["lock", "You don't have an active subscription", "Subscribe", "Subscribe"] },
            ]
        }
        function test_subscriptionCard(data) {
            const card = createTemporaryObject(cardComponent, nav.currentItem,
                                               { subscription: data.json === "" ? undefined : fixture.userSubscription(data.json) })
            compare(card.active, data.active)
            compare(first(card, "activeSubscription").visible, data.active)
            compare(texts(card, []), data.lines)
            if (!data.active) {
                // The card itself and its button both open the plans.
                mouseClick(first(card, "subscriptionOffer"), 20, 20)
                tryVerify(() => nav.depth === 2 && !nav.busy)
                compare(nav.currentItem.objectName, "subscriptionScreen")
                cleanup()
                mouseClick(first(card, "subscribeFromAccount"))
                tryVerify(() => nav.depth === 2 && !nav.busy)
                compare(nav.currentItem.objectName, "subscriptionScreen")
            }
        }

        // Each kind of row: paid, no status and no plan, a status the client does not know, no dates at all.
        function test_history() {
            const page = openPage("transactions")
            tryVerify(() => findAll(page, "transactionTile", []).length === 4)
            const tiles = findAll(page, "transactionTile", [])
            const row = (i) => ({
                lines: texts(tiles[i], []),
                colour: first(tiles[i], "transactionStatus").color.toString()
            })
            compare(row(0).lines, ["check", "Monthly", "Paid on 2026/12/01", "1,490,000 IRR", "Paid"])
            compare(row(0).colour, "#34c759")
            // Unpaid rows say when the payment started, never that it was paid.
            compare(row(1).lines, ["schedule", "ZARINPAL", "Started on 2026/11/02", "1,500,000 IRR", "Pending"])
            compare(row(1).colour, "#f5c518")
            compare(row(2).lines, ["close", "DEMO", "10 IRR", "profile.status.refunded"])
            compare(row(2).colour, "#e50914")
            compare(row(3).lines, ["close", "Yearly", "5 IRR", "Failed"])
            const asked = fixture.requestsTo("/api/v1/payments")
            // Asked for every time the page opens.
            cleanup()
            openPage("transactions")
            tryVerify(() => fixture.requestsTo("/api/v1/payments") === asked + 1)
        }

        function test_emptyHistory() {
            fixture.answerOnce("GET", "/api/v1/payments", 200, '{"data":[]}')
            const page = openPage("transactions")
            const empty = first(first(page, "transactionsStatus"), "statusEmpty")
            tryVerify(() => empty.visible)
            compare(texts(empty, []), ["receipt_long", "No payments yet"])
        }
    }
}
