#include "download_client.h"

#include "network.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>
#include <vector>

namespace lu {

namespace {

// What Qt may hold of an answer before it stops reading from the socket: memory stays flat however large the
// file, and a slow disk slows the transfer instead of filling memory.
constexpr qint64 kReplyBuffer = 1024 * 1024;
constexpr qint64 kChunk = 256 * 1024;

struct ContentRange
{
    qint64 start = -1;  // -1 for "*"
    qint64 total = -1;  // -1 for "*"
};

// "bytes START-END/TOTAL" or "bytes */TOTAL".
std::optional<ContentRange> parseContentRange(const QByteArray &value)
{
    const QByteArray v = value.trimmed();
    if (!v.startsWith("bytes "))
        return std::nullopt;
    const QByteArray ranges = v.mid(6).trimmed();
    const qsizetype slash = ranges.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    ContentRange range;
    bool ok = true;
    const QByteArray span = ranges.left(slash);
    const QByteArray total = ranges.mid(slash + 1);
    if (total != "*") {
        range.total = total.toLongLong(&ok);
        if (!ok || range.total < 0)
            return std::nullopt;
    }
    if (span != "*") {
        const qsizetype dash = span.indexOf('-');
        if (dash <= 0)
            return std::nullopt;
        range.start = span.left(dash).toLongLong(&ok);
        if (!ok || range.start < 0)
            return std::nullopt;
    }
    return range;
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    // A folder or anything else under the name is no partial file of ours.
    return info.isFile() ? info.size() : -1;
}

} // namespace

void CancelHandle::cancel()
{
    m_cancelled = true;
    if (m_reply)
        abortSoon(m_reply);
}

QNetworkAccessManager &downloadNetwork()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        // Gone while the application still is, like the API's manager.
        qAddPostRoutine([] { delete manager.data(); });
        // Media may live on another host; no header of ours travels with a request, so following a redirect
        // there is harmless. Never from https down to http.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        manager->setStrictTransportSecurityEnabled(true);
    }
    return *manager;
}

QCoro::Task<TransferResult> DownloadClient::fetch(QString url, QString path, std::shared_ptr<CancelHandle> cancel,
                                                  Progress progress)
{
    using Kind = TransferResult::Kind;
    const std::optional<QUrl> address = webUrl(url);
    if (!address)
        co_return TransferResult{Kind::refused};
    const QString part = partialPath(path);
    const int retries = m_retries;
    const int retryDelayMs = m_retryDelayMs;
    const int stallTimeoutMs = m_stallTimeoutMs;
    qint64 expectedTotal = -1;  // the whole file's size once an answer told it
    qint64 best = 0;            // the most bytes the partial file has held
    int fruitless = 0;          // tries in a row that added nothing
    std::vector<char> buffer(static_cast<std::size_t>(kChunk));

    for (;;) {
        if (cancel->cancelled())
            co_return TransferResult{Kind::cancelled};
        const qint64 offset = fileSize(part);
        if (offset < 0)
            co_return TransferResult{Kind::disk};
        best = std::max(best, offset);

        QNetworkRequest request(*address);
        request.setTransferTimeout(stallTimeoutMs);
        if (offset > 0)
            request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + "-");
        const ReplyPtr reply(downloadNetwork().get(request));
        QNetworkReply *raw = reply.get();
        raw->setReadBufferSize(kReplyBuffer);
        cancel->m_reply = raw;

        QFile file(part);
        bool opened = false;
        bool diskError = false;
        bool restart = false;   // the answer does not continue the kept bytes: start over
        bool refusedBody = false;
        qint64 base = 0;        // bytes in the file before this answer's body

        // On the answer's first bytes: where its body goes, if anywhere.
        auto begin = [&]() -> bool {
            if (opened)
                return true;
            if (diskError || restart || refusedBody)
                return false;
            const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
            if (status == 206) {
                const std::optional<ContentRange> range = parseContentRange(raw->rawHeader("Content-Range"));
                if (offset == 0 || !range || range->start != offset
                    || (expectedTotal >= 0 && range->total >= 0 && range->total != expectedTotal)) {
                    restart = true;
                    abortSoon(raw);
                    return false;
                }
                if (range->total >= 0)
                    expectedTotal = range->total;
                base = offset;
                mode |= QIODevice::Append;
            } else if (status == 200) {
                // The whole file from its start: a server that ignores the range starts the file over.
                base = 0;
                mode |= QIODevice::Truncate;
                bool ok = false;
                const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
                expectedTotal = ok && length >= 0 ? length : -1;
            } else {
                // An error page is not the file.
                refusedBody = true;
                abortSoon(raw);
                return false;
            }
            if (!file.open(mode)) {
                diskError = true;
                abortSoon(raw);
                return false;
            }
            opened = true;
            return true;
        };
        auto drain = [&] {
            if (!begin())
                return;
            while (raw->bytesAvailable() > 0) {
                const qint64 n = raw->read(buffer.data(), qint64(buffer.size()));
                if (n <= 0)
                    break;
                if (file.write(buffer.data(), n) != n) {
                    diskError = true;
                    abortSoon(raw);
                    return;
                }
            }
        };
        const QObject watch;
        QObject::connect(raw, &QNetworkReply::readyRead, &watch, drain);
        // The total is what the answer announced: Qt reports one at the end even when none was announced.
        QObject::connect(raw, &QNetworkReply::downloadProgress, &watch, [&](qint64 received, qint64) {
            if (opened && progress)
                progress(base + received, expectedTotal > 0 ? expectedTotal : 0);
        });

        co_await raw;
        cancel->m_reply = nullptr;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = raw->error();
        const bool answered = error == QNetworkReply::NoError && (status == 200 || status == 206);
        // The last bytes can come with the end; an empty file has no bytes at all.
        if (answered || opened)
            drain();
        if (opened)
            file.close();

        if (cancel->cancelled())
            co_return TransferResult{Kind::cancelled};
        if (diskError) {
            QFile::remove(part);
            co_return TransferResult{Kind::disk};
        }

        bool whole = false;
        if (restart) {
            QFile::remove(part);
        } else if (status == 416 && offset > 0) {
            // Nothing past the kept bytes: they may already be the whole file.
            const std::optional<ContentRange> range = parseContentRange(raw->rawHeader("Content-Range"));
            if (range && range->total == offset)
                whole = true;
            else
                QFile::remove(part);
        } else if (answered) {
            const qint64 size = fileSize(part);
            whole = expectedTotal < 0 || size == expectedTotal;
        } else if (status >= 300 || (status > 0 && status != 200 && status != 206)) {
            QFile::remove(part);
            co_return TransferResult{Kind::http, status};
        }

        if (whole) {
            // Whatever holds the name (an older copy) gives way; the rename itself is the moment the file is whole.
            if (QFileInfo::exists(path))
                QFile::remove(path);
            if (!QFile::rename(part, path)) {
                QFile::remove(part);
                co_return TransferResult{Kind::disk};
            }
            co_return TransferResult{Kind::done, status};
        }

        // Cut short: again while tries keep adding to the file.
        const qint64 now = std::max<qint64>(fileSize(part), 0);
        if (now > best) {
            best = now;
            fruitless = 0;
        } else if (++fruitless > retries) {
            co_return TransferResult{Kind::network, status};
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(retryDelayMs));
    }
}

} // namespace lu
