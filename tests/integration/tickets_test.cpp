// Support tickets against a loopback service: reading tickets and threads, the list page, the thread page with its
// reply box, the new-ticket sheet, and each page closed while its request is on its way.
#include "core/api_client.h"
#include "models/ticket.h"
#include "screens/tickets/new_ticket_sheet_state.h"
#include "screens/tickets/ticket_detail_state.h"
#include "screens/tickets/tickets_screen_state.h"
#include "services/ticket_api.h"
#include "await.h"
#include "fake_service.h"

#include <QSignalSpy>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

const QString kList = QStringLiteral("/api/v1/me/tickets");
const QString kShow = QStringLiteral("/api/v1/me/tickets/7");
const QString kReply = QStringLiteral("/api/v1/me/tickets/7/reply");

// Two messages and the status "answered". kReplied has three and "open", so a test can tell from
// either which answer is on screen.
const QByteArray kThread = R"({"data":{"id":7,"subject":"Playback","status":"answered","messages_count":2,
  "last_reply_at":"2025-03-14T10:00:00Z","messages":[{"id":1,"sender":"user","body":"It stutters"},
  {"id":2,"sender":"admin","body":"Try again"}]}})";
const QByteArray kReplied = R"({"data":{"id":7,"subject":"Playback","status":"open","messages_count":3,
  "messages":[{"id":1,"sender":"user","body":"It stutters"},{"id":2,"sender":"admin","body":"Try again"},
  {"id":3,"sender":"user","body":"Still"}]}})";
const QByteArray kCreated = R"({"data":{"id":9,"subject":"New","status":"open","messages":[{"id":5,"body":"Hello"}]}})";

// The text has to be a JSON object; as_object() throws for other kinds of value.
json::object object(const char *text)
{
    return boost::json::parse(text).as_object();
}

QStringList bodies(const Ticket &ticket)
{
    QStringList out;
    for (const TicketMessage &m : ticket.messages())
        out << m.body();
    return out;
}

} // namespace

// Lets a QVariant hold a Ticket, which is how QSignalSpy keeps the argument of created() that
// newTicket() reads back.
Q_DECLARE_METATYPE(lu::Ticket)

class TicketsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;

    // Both method and path are compared because the list path serves GET for listing and POST for
    // creating.
    int count(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const FakeRequest &r : m_service->requests())
            n += r.method == method && r.path == path ? 1 : 0;
        return n;
    }
    // Reads the latest request of whatever kind, so call it before something else is sent. The
    // local copy of the body keeps the bytes alive while the view over them is parsed.
    json::object lastBody() const
    {
        const QByteArray body = m_service->lastRequest().body;
        return boost::json::parse(std::string_view(body.constData(), std::size_t(body.size()))).as_object();
    }
    // Once an answer sent later than every earlier one is in, those were delivered to whoever still waited.
    void drain(int afterMs)
    {
        // The delay has to outlast what is left of the slowest pending answer. For example, a
        // refresh delayed by 300 ms is drained with 400.
        m_service->once("GET", QStringLiteral("/api/v1/drain"), FakeResponse::json("{}").withDelay(afterMs));
        await(ApiClient::instance().getJson(QStringLiteral("/drain")));
        // One more turn of the event loop lets handlers queued by those answers run before the
        // caller checks.
        QTest::qWait(20);
    }
    // True on either outcome, so a wait ends as soon as a load fails instead of running into the
    // timeout. The checks after it tell which outcome it was.
    bool threadLoaded(TicketDetailState *state) const { return state->loaded() || state->failed(); }

private slots:
    void init()
    {
        // Each test function and data row gets a new service with no recorded requests. The client
        // is a shared instance, so its base URL has to be pointed at the new service each time.
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        // These are standing answers; one queued with once() is used first, and then these apply
        // again. Ticket 8 has no status, which theListPage() expects to read as "open".
        m_service->on("GET", kList, FakeResponse::json(R"({"data":[{"id":7,"subject":"Playback","status":"answered"},
            {"id":8,"subject":"Billing"}]})"));
        m_service->on("GET", kShow, FakeResponse::json(kThread));
        m_service->on("POST", kReply, FakeResponse::json(kReplied));
        m_service->on("POST", kList, FakeResponse::json(kCreated, 201));
    }

    void readingATicket_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("senders");

        QTest::newRow("bare: defaults") << QByteArray(R"({"id":1})") << "open" << qint64(0) << "" << QStringList();
        QTest::newRow("nulls: defaults")
            << QByteArray(R"({"id":1,"subject":null,"status":null,"messages_count":null,"last_reply_at":null,"messages":null})")
            << "open" << qint64(0) << "" << QStringList();
        // 01:00 on the 14th at +03:30 is 21:30 UTC on the 13th, so the day shown goes back by one.
        QTest::newRow("a zone moves the date to UTC")
            << QByteArray(R"({"id":1,"status":"closed","messages_count":3,"last_reply_at":"2025-03-14T01:00:00+03:30"})")
            << "closed" << qint64(3) << "2025-03-13" << QStringList();
        // A fractional count is cut, not rounded: 2.9 gives 2.
        QTest::newRow("no zone: the date as written")
            << QByteArray(R"({"id":1,"messages_count":2.9,"last_reply_at":"2025-03-14T23:30:00"})") << "open" << qint64(2)
            << "2025-03-14" << QStringList();
        QTest::newRow("unparsable date: none") << QByteArray(R"({"id":1,"status":"pending","last_reply_at":"yesterday"})")
                                               << "pending" << qint64(0) << "" << QStringList();
        // The ticket's created_at does not stand in for a missing last_reply_at, so the date stays
        // empty. A message with the unreadable created_at "x" is still read.
        QTest::newRow("senders: missing is the user, only admin is staff")
            << QByteArray(R"({"id":1,"created_at":"2025-01-01","messages":[{"id":1},{"id":2,"sender":"admin"},
                 {"id":3,"sender":"Admin","created_at":"x"},{"id":4,"sender":null,"body":null}]})")
            << "open" << qint64(0) << "" << QStringList{"user", "admin", "Admin", "user"};
    }
    void readingATicket()
    {
        QFETCH(QByteArray, json);
        const Ticket t = Ticket::fromJson(boost::json::parse(json.toStdString()).as_object());
        QTEST(t.status(), "status");
        QTEST(t.messagesCount(), "count");
        QTEST(t.dateText(), "date");
        QStringList senders;
        for (const TicketMessage &m : t.messages()) {
            senders << m.sender();
            // The comparison is exact, so "Admin" with a capital does not count as staff.
            QCOMPARE(m.isAdmin(), m.sender() == u"admin");
        }
        QTEST(senders, "senders");
    }

    void unreadableTickets_data()
    {
        // The path names the field that could not be read, and for messages also the index counted
        // from zero.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::newRow("no id") << QByteArray(R"({"subject":"x"})") << "id";
        // Unlike messages_count, an id is not cut to a whole number: 1.5 is refused.
        QTest::newRow("fractional id") << QByteArray(R"({"id":1.5})") << "id";
        QTest::newRow("date not a text") << QByteArray(R"({"id":1,"last_reply_at":20250314})") << "last_reply_at";
        QTest::newRow("subject not a text") << QByteArray(R"({"id":1,"subject":5})") << "subject";
        QTest::newRow("messages not a list") << QByteArray(R"({"id":1,"messages":{}})") << "messages";
        // The first message is readable, so the error has to point at the second, index 1.
        QTest::newRow("a message not an object") << QByteArray(R"({"id":1,"messages":[{"id":1},"hi"]})") << "messages[1]";
        QTest::newRow("a message without id") << QByteArray(R"({"id":1,"messages":[{"body":"hi"}]})") << "messages[0].id";
    }
    void unreadableTickets()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        try {
            Ticket::fromJson(boost::json::parse(json.toStdString()).as_object());
            // Reached only if the ticket was read without an error. Only ParseError is caught
            // below, so another exception type would fail the test as well.
            QFAIL("read");
        } catch (const ParseError &e) {
            QCOMPARE(e.path(), path);
        }
    }

    // Paths, bodies and what each answer gives.
    void theApi()
    {
        TicketApi api;
        // Entries that are not objects are skipped: of the four here, the text and the number drop
        // out and tickets 3 and 4 remain.
        m_service->once("GET", kList, FakeResponse::json(R"({"data":[{"id":3},"junk",5,{"id":4,"status":"closed"}]})"));
        const QList<Ticket> list = await(api.list());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].id(), 4);
        // An answer without "data" gives an empty list, not an error.
        m_service->once("GET", kList, FakeResponse::json("{}"));
        QVERIFY(await(api.list()).isEmpty());

        const Ticket shown = await(api.show(7));
        QCOMPARE(m_service->lastRequest().path, kShow);
        QCOMPARE(bodies(shown), (QStringList{"It stutters", "Try again"}));

        const Ticket replied = await(api.reply(7, QStringLiteral("Still")));
        QCOMPARE(m_service->lastRequest().path, kReply);
        // Parsed objects are compared, so key order and spacing in the sent text do not matter.
        QCOMPARE(lastBody(), object(R"({"body":"Still"})"));
        QCOMPARE(bodies(replied).size(), 3);

        const Ticket created = await(api.create(QStringLiteral("New"), QString::fromUtf8("سلام")));
        QCOMPARE(m_service->lastRequest().method, QByteArray("POST"));
        // The escapes are the UTF-8 bytes of the same word, so this matches only if the text
        // reached the service unchanged.
        QCOMPARE(lastBody(), object("{\"subject\":\"New\",\"body\":\"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\"}"));
        QCOMPARE(created.id(), 9);

        // One ticket with a message that is no object fails the whole list.
        m_service->once("GET", kList, FakeResponse::json(R"({"data":[{"id":3},{"id":4,"messages":[1]}]})"));
        QVERIFY_THROWS_EXCEPTION(ParseError, await(api.list()));
        // The show call needs an object under "data"; a list there is an error, even an empty one.
        m_service->once("GET", kShow, FakeResponse::json(R"({"data":[]})"));
        QVERIFY_THROWS_EXCEPTION(ParseError, await(api.show(7)));
    }

    // The first fetch shows loading; a failure is a failure (never an empty list) and keeps what was shown; a
    // refresh keeps the list on screen; a newer fetch wins over an older one.
    void theListPage()
    {
        TicketsScreenState state;
        // Only the first fetch fails. The retry below gets the standing answer from init() with
        // its two tickets.
        m_service->once("GET", kList, FakeResponse::json("{}", 500));
        state.load();
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QVERIFY(state.failed() && !state.loaded());
        QVERIFY(!state.errorText().isEmpty());

        state.retry();
        QTRY_VERIFY(state.loaded());
        QVERIFY(!state.failed());
        QCOMPARE(state.tickets().size(), 2);
        QCOMPARE(state.tickets()[1].status(), QStringLiteral("open"));

        // A message that is a text makes the whole answer unreadable, so this refresh fails
        // although the status is a success.
        m_service->once("GET", kList, FakeResponse::json(R"({"data":[{"id":1,"messages":["x"]}]})"));
        state.sheetClosed();
        // Closing the sheet starts a refresh by itself. With a list already on screen it counts as
        // refreshing, not as loading.
        QVERIFY(state.refreshing() && !state.loading());
        QTRY_VERIFY(!state.refreshing());
        QVERIFY(state.failed());
        // failed() and a filled list hold together here: the two tickets from before the failed
        // refresh stay.
        QCOMPARE(state.tickets().size(), 2);

        // A refresh while one runs joins it.
        m_service->once("GET", kList, FakeResponse::json(R"({"data":[{"id":3}]})").withDelay(100));
        // Taken before the two calls, so exactly one more request shows that the second call sent
        // nothing. The 100 ms delay keeps the first one running meanwhile.
        const int asked = m_service->requestCount();
        state.refresh();
        state.refresh();
        QTRY_VERIFY(!state.refreshing());
        QCOMPARE(m_service->requestCount(), asked + 1);
        QCOMPARE(state.tickets()[0].id(), 3);

        // A slow answer to the first of two fetches arrives last and is dropped.
        m_service->once("GET", kList, FakeResponse::json(R"({"data":[{"id":1}]})").withDelay(200));
        // Queued answers go out in order: the first fetch gets the slow ticket 1 and the second
        // the quick ticket 2.
        m_service->once("GET", kList, FakeResponse::json(R"({"data":[{"id":2}]})"));
        const int answered = m_service->answersTo(kList);
        state.retry();
        // The first request has to reach the service before the second is sent, or the two could
        // swap answers. Unlike refresh(), a retry does not join the running fetch but starts
        // another.
        QVERIFY(m_service->waitForRequests(m_service->requestCount() + 1));
        state.retry();
        QTRY_VERIFY(!state.refreshing());
        QCOMPARE(state.tickets()[0].id(), 2);
        // Both answers must have gone out and been delivered before the list is checked again.
        // Otherwise the checks would pass merely because the late one had not arrived yet.
        QVERIFY(m_service->waitForAnswersTo(kList, answered + 2));
        FakeService::settle();
        QCOMPARE(state.tickets().size(), 1);
        QCOMPARE(state.tickets()[0].id(), 2);
        QVERIFY(!state.failed());
    }

    void theThreadLoads()
    {
        TicketDetailState state;
        state.setTicketId(7);
        state.load();
        QVERIFY(state.loading());
        QTRY_VERIFY(threadLoaded(&state));
        QVERIFY(state.ticket());
        QCOMPARE(bodies(*state.ticket()), (QStringList{"It stutters", "Try again"}));

        // Not loaded: no ticket, the failure said (never an empty thread), and a retry that loads it.
        for (const FakeResponse &answer : {FakeResponse::json("{}", 404),
                                           FakeResponse::json(R"({"data":{"id":7,"messages":[{"id":1},[]]}})")}) {
            // One answer is an error status, the other a success whose second message is a list
            // instead of an object. Both have to end in the same failed state.
            m_service->once("GET", kShow, answer);
            TicketDetailState failed;
            failed.setTicketId(7);
            failed.load();
            QTRY_VERIFY(threadLoaded(&failed));
            QVERIFY(!failed.ticket());
            QVERIFY(failed.failed());
            QVERIFY(!failed.errorText().isEmpty());
            // The queued answer is used up, so the retry gets the standing thread.
            failed.retry();
            QTRY_VERIFY(failed.loaded());
            QVERIFY(failed.ticket());
            QVERIFY(!failed.failed());
        }
    }

    // Only spaces send nothing; a reply is trimmed and its answer replaces the thread; a failure keeps the text.
    void replying()
    {
        TicketDetailState state;
        state.setTicketId(7);
        state.load();
        QTRY_VERIFY(threadLoaded(&state));

        state.setComposer(QStringLiteral(" \n\t "));
        state.send();
        QVERIFY(!state.sending());
        // Gives a request sent by mistake time to arrive; without the wait the count would be zero
        // either way.
        QTest::qWait(20);
        QCOMPARE(count("POST", kReply), 0);

        // The "message" of the error answer is what replyFailed carries as its first argument.
        m_service->once("POST", kReply, FakeResponse::json(R"({"message":"no"})", 422));
        QSignalSpy failedReplies(&state, &TicketDetailState::replyFailed);
        state.setComposer(QStringLiteral("  Still \n"));
        state.send();
        QVERIFY(state.sending());
        state.send(); // pressed again while on its way
        QTRY_VERIFY(!state.sending());
        QCOMPARE(failedReplies.size(), 1);
        QCOMPARE(failedReplies.first().first().toString(), QStringLiteral("no"));
        // One request for two presses: send() does nothing while a reply is on its way.
        QCOMPARE(count("POST", kReply), 1);
        // The text is kept with its spaces, since trimming applies only to what is sent. The next
        // send() can therefore repeat the reply without typing it again.
        QCOMPARE(state.composer(), QStringLiteral("  Still \n"));
        QCOMPARE(state.ticket()->messages().size(), 2);

        state.send();
        QTRY_VERIFY(!state.sending());
        // "  Still \n" left as "Still".
        QCOMPARE(lastBody(), object(R"({"body":"Still"})"));
        QCOMPARE(state.composer(), QString());
        QCOMPARE(bodies(*state.ticket()), (QStringList{"It stutters", "Try again", "Still"}));
        QCOMPARE(state.ticket()->status(), QStringLiteral("open"));
    }

    // While the thread is open, a quiet refresh brings the staff's answer; one overtaken by a reply changes nothing,
    // and a failed one keeps the thread.
    void refreshingAnOpenThread()
    {
        TicketDetailState state;
        state.setTicketId(7);
        state.load();
        QTRY_VERIFY(threadLoaded(&state));
        // Attached after the first load, so the signals of that load are not counted.
        QSignalSpy changed(&state, &TicketDetailState::changed);

        state.refresh();
        // This refresh is expected to leave no trace on the page, so there is no state to wait
        // for. Draining makes sure its answer is in before the count is checked.
        drain(50);
        QCOMPARE(changed.size(), 0); // the same thread: nothing to redraw

        // The staff's answer is played by the longer thread: its third message is what shows that
        // the refresh was applied.
        m_service->once("GET", kShow, FakeResponse::json(kReplied));
        state.refresh();
        QTRY_COMPARE(bodies(*state.ticket()), (QStringList{"It stutters", "Try again", "Still"}));
        QVERIFY(!state.loading());

        m_service->once("GET", kShow, FakeResponse::json("{}", 500));
        state.refresh();
        // Here, too, nothing on the page changes, so draining stands in for a wait on its state.
        drain(50);
        QCOMPARE(state.ticket()->messages().size(), 3);

        // A refresh answered after a reply went out brings the older thread: dropped.
        m_service->once("GET", kShow, FakeResponse::json(kThread).withDelay(300));
        state.refresh();
        // Lets the refresh reach the service before the reply goes out, so that its answer is the
        // older of the two.
        QTest::qWait(20);
        state.setComposer(QStringLiteral("More"));
        state.send();
        QTRY_VERIFY(!state.sending());
        // The reply is answered at once, the refresh only 300 ms after it was asked for. Waiting
        // 400 ms brings the late answer in while the test still looks.
        drain(400);
        // Had the late answer been applied, the thread would be back to two messages and the
        // status "answered".
        QCOMPARE(state.ticket()->messages().size(), 3);
        QCOMPARE(state.ticket()->status(), QStringLiteral("open"));
    }

    void newTicket()
    {
        NewTicketSheetState sheet;
        QSignalSpy created(&sheet, &NewTicketSheetState::created);
        // An empty subject, a message of spaces only and a subject of whitespace only: one blank
        // field is enough to hold the ticket back.
        const QList<std::pair<QString, QString>> incomplete{{"", "Hello"}, {"Subject", "  "}, {" \n", "Hello"}};
        for (const auto &[subject, message] : incomplete) {
            sheet.setSubject(subject);
            sheet.setMessage(message);
            sheet.send();
            // sending() is checked right after send(), before the event loop turns, so a request
            // that was merely started would show here.
            QVERIFY(!sheet.sending());
        }
        QTest::qWait(20);
        QCOMPARE(count("POST", kList), 0);

        m_service->once("POST", kList, FakeResponse::json("{}", 500));
        sheet.setSubject(QStringLiteral(" New "));
        sheet.setMessage(QStringLiteral("\nHello\n"));
        sheet.send();
        QVERIFY(sheet.sending());
        QTRY_VERIFY(!sheet.sending());
        QCOMPARE(created.size(), 0);
        // After a failure the fields hold what was typed, spaces and line breaks included, and the
        // next send() works from them.
        QCOMPARE(sheet.subject(), QStringLiteral(" New "));
        QCOMPARE(sheet.message(), QStringLiteral("\nHello\n"));

        sheet.send();
        QTRY_COMPARE(created.size(), 1);
        // Both fields are trimmed on the way out: " New " becomes "New" and "\nHello\n" becomes
        // "Hello".
        QCOMPARE(lastBody(), object(R"({"subject":"New","body":"Hello"})"));
        QCOMPARE(created[0][0].value<Ticket>().id(), 9);
    }

    // A page (or the sheet) closed while its request is on its way: the late answer touches nothing.
    void closedMidRequest_data()
    {
        QTest::addColumn<QString>("stage");
        for (const char *stage : {"list", "thread", "reply", "create"})
            QTest::newRow(stage) << QString::fromLatin1(stage);
    }
    void closedMidRequest()
    {
        QFETCH(QString, stage);
        const int slow = 150;
        // These replace the standing answers from init(), so in each stage the answer is still 150
        // ms away when the page is closed.
        m_service->on("GET", kList, FakeResponse::json(R"({"data":[{"id":1}]})").withDelay(slow));
        m_service->on("GET", kShow, FakeResponse::json(kThread).withDelay(slow));
        m_service->on("POST", kReply, FakeResponse::json(kReplied).withDelay(slow));
        m_service->on("POST", kList, FakeResponse::json(kCreated).withDelay(slow));
        // Taken before the stage starts, so the waits below count only the requests of that stage.
        const int before = m_service->requestCount();
        if (stage == u"list") {
            // The state belongs to its branch and is destroyed at the closing brace, which plays
            // the closing of the page.
            auto state = std::make_unique<TicketsScreenState>();
            state->load();
            // Without this wait the state could be gone before its request was sent, and no answer
            // would come in late.
            QVERIFY(m_service->waitForRequests(before + 1));
        } else if (stage == u"thread") {
            auto state = std::make_unique<TicketDetailState>();
            state->setTicketId(7);
            state->load();
            QVERIFY(m_service->waitForRequests(before + 1));
        } else if (stage == u"reply") {
            // The thread itself has to load quickly here, since only the reply should still be
            // open when the page closes.
            m_service->on("GET", kShow, FakeResponse::json(kThread));
            auto state = std::make_unique<TicketDetailState>();
            state->setTicketId(7);
            state->load();
            QTRY_VERIFY(threadLoaded(state.get()));
            state->setComposer(QStringLiteral("Still"));
            state->send();
            // Two requests: the GET for the thread and the POST for the reply.
            QVERIFY(m_service->waitForRequests(before + 2));
        } else {
            auto sheet = std::make_unique<NewTicketSheetState>();
            sheet->setSubject(QStringLiteral("New"));
            sheet->setMessage(QStringLiteral("Hello"));
            sheet->send();
            QVERIFY(m_service->waitForRequests(before + 1));
        }
        // Waits 300 ms against a delay of 150, so the late answer arrives while the test still
        // runs. Nothing is compared afterwards: the test passes if that answer is handled without
        // a crash now that its page is destroyed.
        drain(slow * 2);
    }
};

QTEST_GUILESS_MAIN(TicketsTest)
#include "tickets_test.moc"
