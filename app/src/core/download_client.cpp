#include "download_client.h"

#include "mp4_boxes.h"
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

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The bytes a partial file holds. Anyone may plant a name in the folder: a link (to a file elsewhere) or a file
// with other names is not ours, so the name is freed, its target untouched, and the transfer starts over. A folder
// or anything else under the name cannot be freed: -1.
qint64 partSize(const QString &part)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(part);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? 0 : -1;
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_nlink != 1 || st.st_uid != ::geteuid())))
        return ::unlink(name.constData()) == 0 ? 0 : -1;
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
#else
    const QFileInfo info(part);
    if (info.isSymLink())
        return QFile::remove(part) ? 0 : -1;
    if (!info.exists())
        return 0;
    return info.isFile() ? info.size() : -1;
#endif
}

// Opens the partial file for writing without following a link, and only when it is a regular file of ours with no
// other name; a name planted after partSize() looked fails here. Checked before truncating, so a refused file
// loses nothing.
bool openPart(QFile &file, const QString &part, bool append)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(part);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0),
                          0600);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()
        || (!append && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (append)
        mode |= QIODevice::Append;
    return file.open(fd, mode, QFileDevice::AutoCloseHandle);
#else
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    mode |= append ? QIODevice::Append : QIODevice::Truncate;
    return !QFileInfo(part).isSymLink() && file.open(mode);
#endif
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() ? info.size() : 0;
}

// Server errors that may pass: the kept bytes wait for the next try. Any other status is the server's last word.
bool transientStatus(int status)
{
    return status >= 500 || status == 408 || status == 429;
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
    const qint64 unstatedLimit = m_unstatedLimit;
    qint64 expectedTotal = -1;  // the whole file's size once an answer told it
    qint64 best = 0;            // the most bytes the partial file has held
    int fruitless = 0;          // tries in a row that added nothing
    int serverError = 0;        // the last try's error status that may pass
    std::vector<char> buffer(static_cast<std::size_t>(kChunk));

    for (;;) {
        if (cancel->cancelled())
            co_return TransferResult{Kind::cancelled};
        const qint64 offset = partSize(part);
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
        bool tooLarge = false;
        qint64 base = 0;        // bytes in the file before this answer's body
        qint64 written = 0;     // of this answer's body

        // On the answer's first bytes: where its body goes, if anywhere.
        auto begin = [&]() -> bool {
            if (opened)
                return true;
            if (diskError || restart || refusedBody)
                return false;
            const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            bool append = false;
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
                append = true;
            } else if (status == 200) {
                // The whole file from its start: a server that ignores the range starts the file over.
                base = 0;
                bool ok = false;
                const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
                expectedTotal = ok && length >= 0 ? length : -1;
            } else {
                // An error page is not the file.
                refusedBody = true;
                abortSoon(raw);
                return false;
            }
            if (!openPart(file, part, append)) {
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
                written += n;
                if (expectedTotal < 0 && base + written > unstatedLimit) {
                    tooLarge = true;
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
        if (tooLarge) {
            QFile::remove(part);
            co_return TransferResult{Kind::invalid, status};
        }

        bool whole = false;
        if (restart) {
            QFile::remove(part);
        } else if (status == 416 && offset > 0) {
            // Nothing past the kept bytes: they may already be the whole file.
            const std::optional<ContentRange> range = parseContentRange(raw->rawHeader("Content-Range"));
            if (range && range->total == offset) {
                expectedTotal = offset;
                whole = true;
            } else {
                QFile::remove(part);
            }
        } else if (answered) {
            const qint64 size = fileSize(part);
            whole = expectedTotal < 0 || size == expectedTotal;
        } else if (status > 0 && status != 200 && status != 206) {
            if (!transientStatus(status)) {
                QFile::remove(part);
                co_return TransferResult{Kind::http, status};
            }
            serverError = status;
        }
        if (status == 200 || status == 206)
            serverError = 0;

        if (whole && !isWholeMp4(part)) {
            // All the bytes the server stated and still no whole file: asking again brings the same.
            if (expectedTotal >= 0) {
                QFile::remove(part);
                co_return TransferResult{Kind::invalid, status};
            }
            // Without a stated length a clean close may be a cut: the kept bytes are resumed like a drop.
            whole = false;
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
            if (serverError != 0)
                co_return TransferResult{Kind::http, serverError};
            co_return TransferResult{Kind::network, status};
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(retryDelayMs));
    }
}

} // namespace lu
