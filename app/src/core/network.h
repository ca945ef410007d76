// The one application-wide network manager: it outlives every page, so no in-flight reply dies with its owner.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace lu {

QNetworkAccessManager &network();

// Qt emits finished() from inside QNetworkReply::abort(): a coroutine awaiting the reply resumes there, so the
// reply must outlive that call. Replies are owned through this and deleted from the event loop.
struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// Aborts from the event loop, not from inside the signal (a timer, a progress report) that decided to abort,
// so the waiting coroutine never resumes in the middle of Qt's own code.
void abortSoon(QNetworkReply *reply);

// The address a download client may fetch for service-supplied text: http or https with a host, parsed strictly.
// None for anything else (local files with or without a host, data:, qrc:, relative or malformed addresses).
std::optional<QUrl> webUrl(const QString &text);

} // namespace lu
