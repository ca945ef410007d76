/*
 * Turns a download into JSON and back, with its status stored by name. toJson writes the keys that
 * fromJson reads, and downloadStatusName gives the names that fromJson compares with, so a change
 * to either side needs the other. An entry without a text key fails; a missing title or path reads
 * as empty.
 */
#include "models/download_item.h"

namespace lu {

QString downloadStatusName(DownloadStatus status)
{
    // No default label, so a compiler can warn when a new state is not handled; a value outside
    // the enum ends up as "completed".
    switch (status) {
    case DownloadStatus::downloading:
        return QStringLiteral("downloading");
    case DownloadStatus::failed:
        return QStringLiteral("failed");
    case DownloadStatus::completed:
        break;
    }
    return QStringLiteral("completed");
}

DownloadItem::DownloadItem(QString key, QString title, std::optional<QString> posterUrl, QString localPath,
                           double progress, DownloadStatus status)
    : m_key(std::move(key)), m_title(std::move(title)), m_posterUrl(std::move(posterUrl)),
      m_localPath(std::move(localPath)), m_progress(progress), m_status(status)
{
}

DownloadItem DownloadItem::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    const json::value *key = r.find("key");
    if (!key || !key->is_string())
        r.fail("key", QStringLiteral("expected text"));
    DownloadStatus status = DownloadStatus::completed;
    if (const json::value *s = r.find("status"); s && s->is_string()) {
        // A view into the JSON string, without a copy. The match is exact: "Failed" with a capital
        // reads as completed.
        const std::string_view name(s->as_string());
        if (name == "downloading")
            status = DownloadStatus::downloading;
        else if (name == "failed")
            status = DownloadStatus::failed;
    }
    // The length goes along with the pointer, so the text is not cut at a zero byte.
    const json::string &k = key->as_string();
    return DownloadItem(QString::fromUtf8(k.data(), qsizetype(k.size())), r.stringOr("title", QString()),
                        r.optString("poster_url"), r.stringOr("local_path", QString()), r.numberOr("progress", 0.0),
                        status);
}

json::object DownloadItem::toJson() const
{
    json::object o;
    o["key"] = jsonString(m_key);
    o["title"] = jsonString(m_title);
    // The key is written either way, with JSON null standing for no poster.
    if (m_posterUrl)
        o["poster_url"] = jsonString(*m_posterUrl);
    else
        o["poster_url"] = nullptr;
    o["local_path"] = jsonString(m_localPath);
    o["progress"] = m_progress;
    o["status"] = jsonString(statusName());
    return o;
}

} // namespace lu
