// What the end-to-end runs share: the demo service on a free port, the real client on the test display in a home
// of its own, a person's hands (xdotool keys and typing) and a screen reader's view of the controls (AT-SPI).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/token_store.h"
#include "await.h"

#include <boost/json/parse.hpp>

#include <functional>

namespace lumora::e2e {

inline bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// A click just inside the window's top-left corner: outside any dialog or sheet, whatever the layout.
inline void clickWindowCorner()
{
    xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Lumora$"), QStringLiteral("mousemove"),
             QStringLiteral("--window"), QStringLiteral("%1"), QStringLiteral("5"), QStringLiteral("5"),
             QStringLiteral("click"), QStringLiteral("1")});
}

// Letters outside the keyboard's layout are typed by remapping a spare key for each one; slower typing gives the
// client time to see each new mapping before the key comes.
inline void typeText(const QString &text, int delayMs = 20)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

inline void key(const QString &name)
{
    xdotool({QStringLiteral("key"), name});
}

inline QByteArray everyFileUnder(const QString &root)
{
    QByteArray all;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// What a program printed on its standard output (waiting up to 30 s for it to finish).
inline QString output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString a11yScript()
{
    return QStringLiteral(LUMORA_E2E_DIR "/a11y.py");
}

// Acts on the client's controls by their accessible names, through the accessibility tree (tests/e2e/a11y.py):
// a11y({"press", "key:nav.account"}) presses the account tab, waiting for it to show. True on success.
inline bool a11y(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{a11yScript()} + args);
    // The helper waits for the control itself (20 s unless told): give it that and a margin.
    return p.waitForFinished(150000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What tests/e2e/a11y.py printed for `args`: a count, or where a control is.
inline QString a11yOutput(const QStringList &args)
{
    return output(QStringLiteral("/usr/bin/python3"), QStringList{a11yScript()} + args).trimmed();
}

// Where the player's seek bar says playback is, in seconds; -1 while there is none.
inline double playerPosition()
{
    bool ok = false;
    const double seconds = a11yOutput({QStringLiteral("value"), QStringLiteral("key:player.position"),
                                       QStringLiteral("0")}).toDouble(&ok);
    return ok ? seconds : -1;
}

// Waits until the player has played past `seconds`; the position last read. Read once per try: the sample clips
// last ten seconds and then go on to the next episode, so a second read for the check (as QTRY_VERIFY makes) can
// find the next episode at its start on a slow machine.
inline double waitPlayedPast(double seconds, int timeoutMs = 90000)
{
    QElapsedTimer waited;
    waited.start();
    double at = playerPosition();
    while (at <= seconds && waited.elapsed() < timeoutMs) {
        QTest::qWait(100);
        at = playerPosition();
    }
    return at;
}

// A poster card's accessible name: "title, year" (the year when the record has one).
inline QString posterName(const boost::json::object &item)
{
    QString name = QString::fromUtf8(item.at("title").as_string().c_str());
    if (const boost::json::value *year = item.if_contains("year"); year && year->is_int64())
        name += QStringLiteral(", ") + QString::number(year->as_int64());
    return name;
}

// The pointer moved onto the client's window at (x, y) of it, in two steps: the player shows its controls while the
// pointer moves over it (they hide while it plays, and hidden controls take no press).
inline void pointAt(int x, int y)
{
    for (const int dx : {0, 6})
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                 QStringLiteral("^Lumora$"), QStringLiteral("mousemove"), QStringLiteral("--window"),
                 QStringLiteral("%1"), QString::number(x + dx), QString::number(y)});
}

// How many controls are named `name` (on screen or scrolled away); -1 when the tree could not be read.
inline int a11yCount(const QString &name)
{
    bool ok = false;
    const int n = a11yOutput({QStringLiteral("count"), name}).toInt(&ok);
    return ok ? n : -1;
}

// From the home page: a title's page by its poster's name, then its play button (starting over if asked); true once
// the player has played past a second.
inline bool playFromHome(const QString &poster)
{
    if (!a11y({QStringLiteral("press"), QStringLiteral("key:nav.home")}) || !a11y({QStringLiteral("press"), poster})
        || !a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list")})
        || !a11y({QStringLiteral("press"), QStringLiteral("key:common.play")}))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 90000) {
        if (playerPosition() > 1)
            return true;
        if (a11yCount(QStringLiteral("key:resume.start_over")) > 0)
            a11y({QStringLiteral("press"), QStringLiteral("key:resume.start_over")});
        QTest::qWait(200);
    }
    return false;
}

// One run: the demo service, the client, and the screenshots of what the client showed.
class Run
{
public:
    QTemporaryDir dir;
    QProcess service;
    QProcess client;
    QString base;   // http://127.0.0.1:PORT/api/v1
    QProcessEnvironment clientExtra;   // more for the client's environment

    ~Run()
    {
        for (QProcess *p : {&client, &service}) {
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
        }
    }

    QString home() const { return dir.filePath(QStringLiteral("home")); }

    bool startService(const QStringList &extra = {})
    {
        service.setProgram(QStringLiteral(DEMO_SERVICE_BINARY));
        service.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                                         dir.filePath(QStringLiteral("service"))}
                             + extra);
        service.start();
        if (!service.waitForStarted(10000))
            return false;
        static const QRegularExpression re(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/api/v1)"));
        // The first run may generate the sample clips before it listens.
        for (int i = 0; i < 3000 && service.state() == QProcess::Running; ++i) {
            service.waitForReadyRead(100);
            const auto m = re.match(QString::fromUtf8(service.peek(1 << 24)));
            if (m.hasMatch()) {
                base = m.captured(1);
                return true;
            }
        }
        return false;
    }

#ifdef DEMO_MEDIA_DIR
    // The demo service with the sample clips the end-to-end runs share.
    bool startDemoService()
    {
        return startService({QStringLiteral("--media-dir"), QStringLiteral(DEMO_MEDIA_DIR), QStringLiteral("--quick-media")});
    }
#endif

#ifdef DEMO_MEDIA_DIR
    // The demo service, then its account `email` signed in as after an earlier session: the token, or empty with
    // the reason in `why`. Tests without an X display skip before this.
    QString startSignedIn(const QByteArray &email = "demo@lumora.local")
    {
        if (!dir.isValid()) {
            why = "no temporary folder";
            return {};
        }
        if (!startDemoService()) {
            why = "the demo service did not start: " + service.readAllStandardError();
            return {};
        }
        const QString token = signIn(email);
        if (token.isEmpty())
            why = "the service refused " + email;
        return token;
    }
#endif
    QByteArray why;

    // The cards of the home's first rail as the account sees them; empty when the home did not load.
    boost::json::array firstRail(const QString &token)
    {
        auto [status, home] = request("GET", QStringLiteral("/home"), {}, token);
        if (status != 200)
            return {};
        return home.at("rails").as_array().at(0).at("items").as_array();
    }

    // A title's full record (its "data"), or an empty object.
    boost::json::object record(const QString &path, const QString &token)
    {
        auto [status, answer] = request("GET", path, {}, token);
        if (status != 200 || !answer.is_object())
            return {};
        const boost::json::object &body = answer.as_object();
        if (const boost::json::value *data = body.if_contains("data"); data && data->is_object())
            return data->as_object();
        return body;
    }

    // A demo account signed in through the service, its token kept where the client looks at start, as after an
    // earlier session. Empty when the service refused.
    QString signIn(const QByteArray &email)
    {
        auto [status, login] = request("POST", QStringLiteral("/auth/login"),
                                       "{\"email\":\"" + email + "\",\"password\":\"demo12345\"}");
        if (status != 200)
            return {};
        const QString token = QString::fromUtf8(login.at("token").as_string().c_str());
        lumora::test::await(lu::TokenStore::instance().write(token));
        return token;
    }

    // The name the service gives the account with `email` (as the account tab shows it), or empty.
    QString userName(const QString &email)
    {
        auto [status, login] = request("POST", QStringLiteral("/auth/login"),
                                       "{\"email\":\"" + email.toUtf8() + "\",\"password\":\"demo12345\"}");
        if (status != 200)
            return {};
        const QString token = QString::fromUtf8(login.at("token").as_string().c_str());
        const QString name = QString::fromUtf8(login.at("user").at("name").as_string().c_str());
        request("POST", QStringLiteral("/auth/logout"), {}, token);
        return name;
    }

    // The client with every log category on, in a home of its own; true once it drew its first frame.
    bool startClient()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LUMORA_FIRST_FRAME_MARK"), QStringLiteral("1"));
        // On the accessibility bus, so the runs find controls by name as a screen reader does.
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumora.*.debug=true;lumora.*.info=true"));
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(clientExtra);
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(LUMORA_PROGRAM), {QStringLiteral("--api-base"), base});
        if (!client.waitForStarted(10000))
            return false;
        // The client's own mark that its first frame is on screen.
        QElapsedTimer waited;
        waited.start();
        bool shown = false;
        while (!(shown = client.peek(1 << 24).contains("first-frame")) && waited.elapsed() < 60000
               && client.state() == QProcess::Running)
            client.waitForReadyRead(100);
        // Keys typed later go to the window: with no window manager here, nothing else gives it the keyboard.
        if (shown)
            xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Lumora$"),
                     QStringLiteral("windowfocus")});
        return shown;
    }

    // Keeps a screenshot for people to look at when LUMORA_SCREENSHOT_DIR names a folder.
    void keep(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        QFile::remove(file);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    }

    // With no desktop environment the client hands web pages to $BROWSER: a script that notes each address in
    // browserLog(). Call before startClient().
    bool useBrowserStandIn()
    {
        const QString browser = dir.filePath(QStringLiteral("browser.sh"));
        QFile script(browser);
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\necho \"$1\" >> '" + browserLog().toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        clientExtra.insert(QStringLiteral("BROWSER"), browser);
        return true;
    }
    QString browserLog() const { return dir.filePath(QStringLiteral("browser.txt")); }
    // The addresses handed to the browser so far, one per line.
    QString browserOpened() const
    {
        QFile f(browserLog());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // One request to the service, as any HTTP client would send it; the status and the parsed body.
    std::pair<int, boost::json::value> request(const QByteArray &method, const QString &path,
                                               const QByteArray &body = {}, const QString &token = {})
    {
        QNetworkAccessManager net;
        QNetworkRequest req(QUrl(base + path));
        req.setRawHeader("Accept", "application/json");
        // The client's first language: names read here are the ones its screens show.
        req.setRawHeader("Accept-Language", "fa");
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = net.sendCustomRequest(req, method, body);
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        boost::system::error_code ec;
        boost::json::value value = boost::json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), ec);
        return {status, ec ? boost::json::value() : value};
    }
};

} // namespace lumora::e2e
