// The update check against a loopback service: reading the release record, the silent ends, the dialog's state and
// its buttons, one check per start, and a shell closed while the check waits.
#include "core/api_client.h"
#include "core/url_launcher.h"
#include "models/json_reader.h"
#include "screens/shell/update_check_state.h"
#include "services/version_api.h"
#include "await.h"
#include "fake_service.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

// Drives the update check from the service's answer to the opened link. Record tests call
// VersionApi directly, silent cases await checkForUpdate() to its end, and dialog cases use run(),
// because there the check stays suspended until the dialog is dealt with or the state is
// destroyed. ApiClient and UrlLauncher are shared by the whole process: init() gives the first a
// new service address for each test, while the opener set once in initTestCase() records links in
// m_opened.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString kPath = QStringLiteral("/api/v1/app/version");
// Stands for an absent optional in the data tables, so that a missing text and an empty one don't
// compare equal.
const QString kNone = QStringLiteral("<none>");

QString orNone(const std::optional<QString> &value)
{
    return value.value_or(kNone);
}

// Notes when a check returns.
QCoro::Task<> noteEnd(QCoro::Task<> check, std::shared_ptr<bool> ended)
{
    // The task and the flag are parameters, so the coroutine's frame owns both and they last as
    // long as the check does. If the check ends with an exception, the flag stays false.
    co_await std::move(check);
    *ended = true;
}

} // namespace

class UpdateCheckTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    QList<QUrl> m_opened;

    // Counts only GETs of the version path, so other requests to the same service, such as
    // "/later" below, don't disturb the number.
    int versionRequests() const
    {
        int n = 0;
        for (const FakeRequest &r : m_service->requests())
            n += r.method == "GET" && r.path == kPath ? 1 : 0;
        return n;
    }

    // The answer is a standing one: a second, unwanted check would be answered too and show up in
    // versionRequests().
    void answer(const QByteArray &body) { m_service->on("GET", kPath, FakeResponse::json(body)); }

    // A check running on its own, as the shell starts it; `ended` turns true when it returns.
    std::shared_ptr<bool> run(UpdateCheckState &state)
    {
        auto ended = std::make_shared<bool>(false);
        // The returned task is dropped on purpose. A QCoro task starts at once and keeps running
        // without its handle, so the test can go on while the check waits.
        noteEnd(state.checkForUpdate(), ended);
        return ended;
    }

private slots:
    void initTestCase()
    {
        // Takes the place of the real browser for the whole run. Returning true reports that the
        // address was opened.
        UrlLauncher::instance().setOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }

    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        // The opener stays in place between tests, so the addresses it noted must be cleared here.
        m_opened.clear();
    }

    // The record as the service sends it: defaults for what is missing or null, this build's own "linux" link,
    // and a value of another type fails the whole record.
    void record_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("changelog");
        QTest::addColumn<QString>("linux");
        QTest::addColumn<QString>("windows");

        // The "beos" entry is a number and yet the record is read: the type of a link matters only
        // for platforms the record knows.
        QTest::newRow("full") << QByteArray("{\"latest_version\":\"2.1.0\",\"force_update\":true,\"changelog\":\"Fixes\","
                                            "\"links\":{\"android\":null,\"ios\":\"https://i.example\",\"windows\":\"https://w.example\","
                                            "\"mac\":\"https://m.example\",\"linux\":\"https://l.example\",\"beos\":5}}")
                              << QString() << "2.1.0" << true << "Fixes" << "https://l.example" << "https://w.example";
        // A missing version reads as "0.0.0", which is what later keeps a record without one from
        // counting as a newer release.
        QTest::newRow("empty") << QByteArray("{}") << QString() << "0.0.0" << false << kNone << kNone << kNone;
        QTest::newRow("nulls") << QByteArray("{\"latest_version\":null,\"force_update\":null,\"changelog\":null,\"links\":null}")
                               << QString() << "0.0.0" << false << kNone << kNone << kNone;
        // Another platform's link is no substitute: the "linux" link stays absent.
        QTest::newRow("links without linux") << QByteArray("{\"latest_version\":\"3\",\"links\":{\"windows\":\"https://w.example\"}}")
                                             << QString() << "3" << false << kNone << kNone << "https://w.example";
        // In this row and the ones below, the fetch must throw, so the value columns are only
        // fillers that are never compared.
        QTest::newRow("version as a number") << QByteArray("{\"latest_version\":2}") << "latest_version: expected string"
                                             << "" << false << "" << "" << "";
        QTest::newRow("forced as text") << QByteArray("{\"latest_version\":\"2\",\"force_update\":\"yes\"}")
                                        << "force_update: expected boolean" << "" << false << "" << "" << "";
        QTest::newRow("changelog as a list") << QByteArray("{\"changelog\":[\"a\"]}") << "changelog: expected string"
                                             << "" << false << "" << "" << "";
        QTest::newRow("links as a list") << QByteArray("{\"links\":[]}") << "links: expected object"
                                         << "" << false << "" << "" << "";
        // The error names the nested field by its full path, "links.linux".
        QTest::newRow("link as a number") << QByteArray("{\"links\":{\"linux\":3}}") << "links.linux: expected string"
                                          << "" << false << "" << "" << "";
    }

    void record()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        answer(body);
        try {
            const VersionInfo info = await(VersionApi().fetch());
            // Catches a row that expected an error but was read without one. The opposite case, an
            // unexpected error, fails in the handler below, where its message is compared with an
            // empty text.
            QVERIFY2(error.isEmpty(), "the record was read");
            QTEST(info.latestVersion(), "latest");
            QTEST(info.forceUpdate(), "forced");
            QTEST(orNone(info.changelog()), "changelog");
            QTEST(orNone(info.link(QStringLiteral("linux"))), "linux");
            QTEST(orNone(info.link(QStringLiteral("windows"))), "windows");
            // Compared with the same column as link("linux"), so this test holds only for a Linux
            // build.
            QTEST(orNone(info.platformLink()), "linux");
        } catch (const ParseError &e) {
            QCOMPARE(e.message(), error);
        }
        QCOMPARE(versionRequests(), 1);
    }

    // Nothing newer, nothing readable, nothing to compare with: the check returns and nothing is shown.
    void endsSilently_data()
    {
        // A column of this type needs the metatype declaration at the top.
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("running");
        const QString running = QStringLiteral("1.0.0");
        QTest::newRow("same version") << FakeResponse::json("{\"latest_version\":\"1.0.0\",\"links\":{\"linux\":\"https://x.example\"}}") << running;
        QTest::newRow("older") << FakeResponse::json("{\"latest_version\":\"0.9.12\"}") << running;
        // Forcing does not replace the comparison: the version falls back to "0.0.0", which is not
        // above 1.0.0, so nothing is shown.
        QTest::newRow("no version") << FakeResponse::json("{\"force_update\":true}") << running;
        // Here and in the rows below, the text names 9.0.0, far above the running version. A check
        // that overlooked the wrong type, the status or the missing running version would open the
        // dialog and fail the row.
        QTest::newRow("wrong type") << FakeResponse::json("{\"latest_version\":\"9.0.0\",\"force_update\":1}") << running;
        QTest::newRow("wrong link type") << FakeResponse::json("{\"latest_version\":\"9.0.0\",\"links\":{\"linux\":true}}") << running;
        QTest::newRow("server error") << FakeResponse::json("{\"latest_version\":\"9.0.0\"}", 500) << running;
        QTest::newRow("not JSON") << FakeResponse::text(QStringLiteral("<html>")) << running;
        QTest::newRow("no running version") << FakeResponse::json("{\"latest_version\":\"9.0.0\"}") << QString();
    }

    void endsSilently()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, running);
        m_service->on("GET", kPath, response);
        UpdateCheckState state;
        state.setRunningVersion(running);
        QSignalSpy opens(&state, &UpdateCheckState::openRequested);
        // Returning at all is part of the test, since a check that had opened its dialog would
        // still be waiting for it.
        await(state.checkForUpdate());
        // Makes sure the silence follows from the answer and not from a check that never asked.
        QCOMPARE(versionRequests(), 1);
        QCOMPARE(opens.size(), 0);
        QVERIFY(!state.shown());
    }

    // A newer release: the dialog's texts, and "later" ends the check.
    void laterCloses()
    {
        answer("{\"latest_version\":\"1.0.1\",\"changelog\":\"Smoother playback\",\"links\":{\"linux\":\"https://dl.example/linux\"}}");
        // No running version is set here, so the state's own default applies. It must compare
        // below 1.0.1 for the dialog to open.
        UpdateCheckState state;
        QSignalSpy opens(&state, &UpdateCheckState::openRequested);
        QSignalSpy closes(&state, &UpdateCheckState::closeRequested);
        auto ended = run(state);
        QTRY_VERIFY(state.shown());
        QCOMPARE(opens.size(), 1);
        QCOMPARE(state.latestVersion(), QStringLiteral("1.0.1"));
        QCOMPARE(state.changelog(), QStringLiteral("Smoother playback"));
        QVERIFY(state.hasLink());
        QVERIFY(!state.forced());
        // Gives the event loop time to finish a check that wrongly doesn't wait. Without it, the
        // next line could pass too early.
        QTest::qWait(20);
        QVERIFY2(!*ended, "the check waits for the dialog");

        state.later();
        QVERIFY(!state.shown());
        QCOMPARE(closes.size(), 1);
        // The dialog is hidden at once, but the check may resume later through the event loop,
        // hence the wait.
        QTRY_VERIFY(*ended);
        QVERIFY(m_opened.isEmpty());
    }

    // "Update now": the platform's page goes to the browser (only a web page does); a forced dialog stays, and
    // its "later" does nothing; without this platform's link the button does nothing.
    void updateNow_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasLink");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("staysShown");

        // The Windows link comes first in the record, so taking the first link would fail. The
        // query "?a=1" must reach the browser unchanged.
        QTest::newRow("offer") << QByteArray("{\"latest_version\":\"2.0.0\",\"links\":{\"windows\":\"https://w.example\",\"linux\":\"https://dl.example/l?a=1\"}}")
                               << true << "https://dl.example/l?a=1" << false;
        QTest::newRow("forced") << QByteArray("{\"latest_version\":\"2.0.0\",\"force_update\":true,\"links\":{\"linux\":\"http://dl.example/l\"}}")
                                << true << "http://dl.example/l" << true;
        // A link that is no web page still counts as a link, so the button is offered. Nothing is
        // opened, yet an unforced dialog closes all the same.
        QTest::newRow("not a web page") << QByteArray("{\"latest_version\":\"2.0.0\",\"links\":{\"linux\":\"file:///etc/passwd\"}}")
                                        << true << QString() << false;
        QTest::newRow("forced, not a web page") << QByteArray("{\"latest_version\":\"2.0.0\",\"force_update\":true,\"links\":{\"linux\":\"lumora://x\"}}")
                                                << true << QString() << true;
        QTest::newRow("forced, no link here") << QByteArray("{\"latest_version\":\"2.0.0\",\"force_update\":true,\"links\":{\"windows\":\"https://w.example\"}}")
                                              << false << QString() << true;
    }

    void updateNow()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, hasLink);
        QFETCH(QString, opened);
        QFETCH(bool, staysShown);
        answer(body);
        UpdateCheckState state;
        // In the forced rows the check is still waiting when the test ends. The coroutine holds
        // its own share of the flag, so it can still set it after this local one is gone.
        auto ended = run(state);
        QTRY_VERIFY(state.shown());
        QCOMPARE(state.hasLink(), hasLink);
        // Only forced rows try this: in the others, later() would close the dialog before
        // updateNow() is tested.
        if (state.forced()) {
            state.later();
            QVERIFY(state.shown());
        }
        state.updateNow();
        // An empty column means that nothing was opened. Wrapping it in a QUrl would instead
        // expect one empty address.
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        QCOMPARE(state.shown(), staysShown);
        QTest::qWait(20);
        // The check ends exactly when the dialog goes: "offer" expects true here, "forced" expects
        // false.
        QCOMPARE(*ended, !staysShown);
    }

    // Started again (another tab, a sign-in), the check does not ask again.
    void runsOnce()
    {
        answer("{\"latest_version\":\"2.0.0\"}");
        UpdateCheckState state;
        state.start();
        // The first check is still waiting for its answer here, so this covers a second start
        // during a check. The one after dialogClosed() covers a start once it is over.
        state.start();
        QTRY_VERIFY(state.shown());
        state.dialogClosed();
        state.start();
        // A second request needs time to reach the service, so an immediate count could miss it.
        QTest::qWait(50);
        QCOMPARE(versionRequests(), 1);
        QVERIFY(!state.shown());
    }

    // The shell closes while the service has not answered: the late answer touches nothing and shows nothing.
    void closedWhileFetching()
    {
        m_service->on("GET", kPath, FakeResponse::json("{\"latest_version\":\"2.0.0\",\"force_update\":true}").withDelay(150));
        auto state = std::make_unique<UpdateCheckState>();
        // The spy keeps its own list of signals, so it can still be read after the state is
        // destroyed.
        QSignalSpy opens(state.get(), &UpdateCheckState::openRequested);
        auto ended = run(*state);
        // The request must be at the service before the state goes, or the close would not fall
        // within the fetch.
        QTRY_COMPARE(versionRequests(), 1);
        state.reset();
        // A later answer that waits longer than the one the check waited on: once it is in, that one was delivered.
        m_service->once("GET", QStringLiteral("/api/v1/later"), FakeResponse::json("{}").withDelay(300));
        (void)await(ApiClient::instance().getJson(QStringLiteral("/later")));
        // Although its state is gone, the check must still run to its end and not stay suspended.
        QTRY_VERIFY(*ended);
        QCOMPARE(opens.size(), 0);
    }

    // The shell closes while its dialog is up: the check returns rather than waiting for ever.
    void closedWhileShown()
    {
        // The dialog is forced and no button is pressed, so only the destruction of the state can
        // end the wait.
        answer("{\"latest_version\":\"2.0.0\",\"force_update\":true}");
        auto state = std::make_unique<UpdateCheckState>();
        auto ended = run(*state);
        QTRY_VERIFY(state->shown());
        state.reset();
        QTRY_VERIFY(*ended);
    }
};

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
