// lumora-push: sends one push message to every installation listening to the demo service.
#include "push.h"

#include <boost/json.hpp>
#include <httplib.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>

namespace json = boost::json;

namespace {

// Passes the byte count explicitly, so the JSON string takes exactly the converted UTF-8 bytes and
// does not end early at an embedded NUL.
json::string js(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumora-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Broadcasts a push message through the local demo service. The service's secret is read from its data folder."));
    parser.addHelpOption();
    QCommandLineOption serviceOpt(QStringLiteral("service"), QStringLiteral("The demo service (default http://127.0.0.1:8765)."),
                                  QStringLiteral("url"), QStringLiteral("http://127.0.0.1:8765"));
    QCommandLineOption dataOpt(QStringLiteral("data-dir"), QStringLiteral("The service's data folder."), QStringLiteral("dir"));
    QCommandLineOption titleOpt(QStringLiteral("title"), QStringLiteral("The notification's title."), QStringLiteral("text"));
    QCommandLineOption bodyOpt(QStringLiteral("body"), QStringLiteral("The notification's text."), QStringLiteral("text"));
    QCommandLineOption typeOpt(QStringLiteral("target-type"), QStringLiteral("movie or series."), QStringLiteral("type"));
    QCommandLineOption slugOpt(QStringLiteral("target-slug"), QStringLiteral("The title's slug."), QStringLiteral("slug"));
    QCommandLineOption dataOnlyOpt(QStringLiteral("data-only"), QStringLiteral("Send the data without a notification."));
    parser.addOptions({serviceOpt, dataOpt, titleOpt, bodyOpt, typeOpt, slugOpt, dataOnlyOpt});
    // process() prints the help or a complaint about an unknown option and exits by itself, so the
    // code below sees a command line that parsed.
    parser.process(app);

    // GenericDataLocation does not contain the application name, so the folder name is appended by
    // hand.
    const QString dataDir = parser.isSet(dataOpt)
        ? QDir(parser.value(dataOpt)).absolutePath()
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumora-demo-service");
    QFile secretFile(dataDir + u'/' + QLatin1String(demo::PushHub::kSecretFile));
    if (!secretFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the push secret in %s (has the service run with this data folder?)\n",
                     qPrintable(dataDir));
        return 1;
    }
    // ownerOnlySecret() ends its files with a newline; trimming keeps such a line end out of the
    // Authorization header.
    const std::string secret = secretFile.readAll().trimmed().toStdString();

    const QUrl service(parser.value(serviceOpt));
    // Exit code 2 marks a wrong command line, 1 a failure while running. An https address is
    // refused here because the client below is built from host and port and speaks plain HTTP.
    if (!service.isValid() || service.scheme() != QLatin1String("http") || service.host().isEmpty()) {
        std::fprintf(stderr, "--service must be an http address\n");
        return 2;
    }

    json::object message;
    // With --data-only the title and body options are ignored and the message has no
    // "notification" key. Otherwise only the title must be filled; a missing body is sent as an
    // empty string.
    if (!parser.isSet(dataOnlyOpt)) {
        if (parser.value(titleOpt).trimmed().isEmpty()) {
            std::fprintf(stderr, "--title is needed (or --data-only)\n");
            return 2;
        }
        message["notification"] = json::object{{"title", js(parser.value(titleOpt))}, {"body", js(parser.value(bodyOpt))}};
    }
    // "data" is sent even when it is empty. The target options are passed on as typed, with no
    // check here that the type is movie or series.
    json::object data;
    if (parser.isSet(typeOpt))
        data["target_type"] = js(parser.value(typeOpt));
    if (parser.isSet(slugOpt))
        data["target_slug"] = js(parser.value(slugOpt));
    message["data"] = std::move(data);

    httplib::Client client(service.host().toStdString(), service.port(80));
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // A bare "/" is dropped because the appended path starts with its own slash; an address ending
    // in /demo gives /demo/api/v1/push/topics/all/messages.
    const std::string path = (service.path() == QLatin1String("/") ? QString() : service.path()).toStdString()
        + "/api/v1/push/topics/all/messages";
    const httplib::Headers headers{{"Authorization", "Bearer " + secret}};
    const auto res = client.Post(path, headers, json::serialize(message), "application/json");
    // The result is empty only when no HTTP answer arrived; an error status still counts as an
    // answer and is printed below.
    if (!res) {
        std::fprintf(stderr, "cannot reach %s: %s\n", qPrintable(service.toString()), httplib::to_string(res.error()).c_str());
        return 1;
    }
    std::printf("%d %s\n", res->status, res->body.c_str());
    return res->status == 201 ? 0 : 1;
}
