/*
 * Asks a web source once more and reads how long it wants the player to wait. askRetryAfter makes
 * the request and checks the status, then hands the header and the current UTC time to
 * retryAfterSeconds, which does no I/O.
 */
#include "session/source_probe.h"

#include <QDateTime>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>

namespace lu {

std::optional<int> retryAfterSeconds(const QByteArray &value, const QDateTime &now)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    const qlonglong seconds = text.toLongLong(&number);
    // Capped at a day before narrowing to int: "120" gives 120, "200000" gives 86400.
    if (number)
        return seconds < 0 ? std::nullopt : std::optional<int>(int(std::min<qlonglong>(seconds, 24 * 3600)));
    // The HTTP date form (IMF-fixdate), always in GMT.
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!at.isValid())
        return std::nullopt;
    // The quoted GMT was matched only as text, so the parsed time counts as local; this relabels
    // it as UTC without moving the clock digits.
    at.setTimeSpec(Qt::UTC);
    return int(std::clamp<qint64>(now.secsTo(at), 0, 24 * 3600));
}

QCoro::Task<std::optional<int>> askRetryAfter(QUrl source)
{
    const QString scheme = source.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return std::nullopt;
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(source);
    // The status and headers are all that matter: one byte of the body at most.
    request.setRawHeader("Range", "bytes=0-0");
    request.setTransferTimeout(5000);
    QPointer<QNetworkReply> reply = network->get(request);
    co_await qCoro(reply.data()).waitForFinished();
    // The guarded pointer turns null if the reply was destroyed during the wait.
    if (!reply)
        co_return std::nullopt;
    std::optional<int> wait;
    // Without an HTTP answer the attribute is empty and reads as 0, so a timeout also yields
    // nothing.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 503)
        wait = retryAfterSeconds(reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc());
    reply->deleteLater();
    co_return wait;
}

} // namespace lu
