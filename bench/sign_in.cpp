// Signs a demo account in against a service and keeps its token where the client looks at start, as after an
// earlier session: the scripted benchmarks then drive a signed-in client. Usage: sign_in API_BASE EMAIL PASSWORD
#include "core/token_store.h"

#include <boost/json/parse.hpp>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

// Returns 0 once the token is written and 1 when the answer has no string token. The strings are
// taken by value so that the coroutine holds its own copies across each co_await.
QCoro::Task<int> signIn(QString base, QString email, QString password)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(base + QStringLiteral("/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    const QByteArray body = "{\"email\":\"" + email.toUtf8() + "\",\"password\":\"" + password.toUtf8() + "\"}";
    QNetworkReply *reply = co_await net.post(request, body);
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    boost::system::error_code ec;
    const boost::json::value value = boost::json::parse(std::string_view(answer.constData(), std::size_t(answer.size())), ec);
    // The order of the tests matters: as_object() throws on any other kind of value, and a failed
    // parse leaves null here. The pointer points into value.
    const boost::json::value *token = !ec && value.is_object() ? value.as_object().if_contains("token") : nullptr;
    if (!token || !token->is_string()) {
        std::fprintf(stderr, "sign_in: the service refused: %s\n", answer.constData());
        co_return 1;
    }
    co_await lu::TokenStore::instance().write(QString::fromUtf8(token->as_string().c_str()));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: sign_in API_BASE EMAIL PASSWORD\n");
        return 2;
    }
    // Stays 1 if signIn throws, so an exception also ends as a failure.
    int rc = 1;
    // The captures live in this closure, not in the coroutine's frame, so run must outlive the
    // task.
    auto run = [&]() -> QCoro::Task<> {
        try {
            rc = co_await signIn(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "sign_in: %s\n", e.what());
        }
        QCoreApplication::exit(0);
    };
    // Runs up to the first suspension, the network reply; the event loop below resumes it.
    auto task = run();
    app.exec();
    // The result travels through rc, not through the loop's exit code, which is 0 even after a
    // refusal.
    return rc;
}
