// The download manager's own HTTP client: media files streamed to disk with progress, cancellation and resume.
// It has connections of its own (a long transfer never holds one of the API's) and sends none of the service's
// headers: no token, no language.
#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace lu {

// One handle per running transfer. Cancelling takes effect from the event loop.
class CancelHandle
{
public:
    void cancel();
    bool cancelled() const { return m_cancelled; }

private:
    friend class DownloadClient;
    bool m_cancelled = false;
    QPointer<QNetworkReply> m_reply;
};

struct TransferResult
{
    enum class Kind {
        done,       // the whole file is at its path
        cancelled,  // the handle was cancelled; files are left for the caller to settle
        network,    // the connection failed or ended early: the bytes received are kept beside the path for a resume
        http,       // the server answered an error status: the bytes stay for a resume when the error may pass
                    // (5xx, 408, 429); after any other status nothing is kept
        disk,       // the file could not be written (full disk, unwritable folder, a name not ours); nothing is kept
        refused,    // not an http or https address; nothing was requested
        invalid,    // what arrived is not the file: no whole MP4 at the stated length, or past kMaxUnstatedBytes
                    // without a stated length; nothing is kept
    };
    Kind kind = Kind::network;
    int status = 0;
};

class DownloadClient
{
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // Where the bytes of a transfer collect until it is whole.
    static QString partialPath(const QString &path) { return path + QStringLiteral(".part"); }

    // Downloads `url` into `path`: the bytes go to partialPath(path), which is renamed to `path` once the whole
    // file is there: the stated length when there was one, and a whole MP4 (isWholeMp4). Bytes already in the
    // partial file are asked for no more when the server serves ranges; a link or a file not ours under the partial
    // name is removed, never written through.
    // `progress` gets the bytes received so far, the partial file's included, and the total, or 0 when the
    // server did not say.
    QCoro::Task<TransferResult> fetch(QString url, QString path, std::shared_ptr<CancelHandle> cancel,
                                      Progress progress);

    // A dropped connection is tried again while tries still add to the file; this many tries in a row that add
    // nothing new end the transfer.
    void setRetries(int retries, int delayMs)
    {
        m_retries = retries;
        m_retryDelayMs = delayMs;
    }
    // A connection that delivers nothing for this long is dropped (and tried again).
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

    // An answer without a length has no end we can check while it runs: past this many bytes it is no media file
    // of the service (a feature film at the highest quality is a few gigabytes) but a server that never stops.
    static constexpr qint64 kMaxUnstatedBytes = qint64(32) * 1024 * 1024 * 1024;
    void setUnstatedLimit(qint64 bytes) { m_unstatedLimit = bytes; }

private:
    enum class Step { done, retry, restart, fail };
    int m_retries = 3;
    int m_retryDelayMs = 500;
    int m_stallTimeoutMs = 60000;
    qint64 m_unstatedLimit = kMaxUnstatedBytes;
};

QNetworkAccessManager &downloadNetwork();

} // namespace lu
