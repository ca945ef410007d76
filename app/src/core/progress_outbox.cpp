/*
 * Keeps a short queue of progress reports in memory and mirrors it to one JSON file. The list is
 * read from disk the first time a method needs it, and a change to its contents rewrites the whole
 * file through store(). parse() and serialize() hold the file format and touch no state. The
 * folder has to be set before the first use, or again later, which drops the list and has it read
 * anew.
 */
#include "progress_outbox.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace lu {

namespace json = boost::json;

// The second colon stays even without an episode: a title of type "movie" with id 12 gives
// "movie:12:", and episode 34 of a "series" 12 gives "series:12:34".
QString ProgressReport::key() const
{
    return mediaType + u':' + QString::number(mediaId) + u':' + (episodeId ? QString::number(*episodeId) : QString());
}

ProgressOutbox &ProgressOutbox::instance()
{
    static ProgressOutbox outbox;
    return outbox;
}

void ProgressOutbox::setFolder(std::optional<QString> folder)
{
    m_folder = std::move(folder);
    // Only the copy in memory goes; the file in the previous folder stays, and the next call reads
    // from the new one.
    m_reports.reset();
}

QString ProgressOutbox::path() const
{
    const QString dir = m_folder ? *m_folder : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/progress-outbox.json");
}

// The reference is to the live list: keep(), remove() and clear() change it and setFolder()
// destroys it, so a caller that does any of these while walking the list needs a copy.
const QList<ProgressReport> &ProgressOutbox::reports()
{
    load();
    return *m_reports;
}

void ProgressOutbox::keep(const ProgressReport &report)
{
    load();
    const QString key = report.key();
    // Removing before appending moves the title to the end, so its age counts from its newest
    // report: with A and B kept, a new A leaves B, A, and B is the first to go when the list is
    // full.
    m_reports->removeIf([&](const ProgressReport &kept) { return kept.key() == key; });
    m_reports->append(report);
    // A loop and not a single removal, since parse() sets no limit on the count and a file may
    // bring in more reports than are allowed.
    while (m_reports->size() > kMaxReports)
        m_reports->removeFirst();
    store();
}

void ProgressOutbox::remove(const ProgressReport &report)
{
    load();
    // Equality covers all the fields, position and duration included. The file is left alone when
    // nothing matched.
    if (m_reports->removeAll(report) > 0)
        store();
}

void ProgressOutbox::clear()
{
    load();
    if (m_reports->isEmpty())
        return;
    m_reports->clear();
    store();
}

// A document that is too large, is not JSON or is not an array gives an empty list, while a bad
// element costs only itself and the rest are still read.
QList<ProgressReport> ProgressOutbox::parse(QByteArrayView bytes)
{
    QList<ProgressReport> reports;
    if (bytes.size() > kMaxFileBytes)
        return reports;
    boost::system::error_code ec;
    json::parse_options options;
    options.max_depth = 8;
    const json::value doc = json::parse(std::string_view(bytes.data(), std::size_t(bytes.size())), ec, {}, options);
    const json::array *array = ec ? nullptr : doc.if_array();
    if (!array)
        return reports;
    for (const json::value &element : *array) {
        const json::object *o = element.if_object();
        if (!o)
            continue;
        const json::value *type = o->if_contains("media_type");
        const json::value *id = o->if_contains("media_id");
        const json::value *position = o->if_contains("position");
        const json::value *duration = o->if_contains("duration");
        const json::value *episode = o->if_contains("episode_id");
        // Numbers must be whole and fit a signed 64-bit integer: 12.5 is refused. The episode may
        // be absent, but one that is present as null fails the test and drops the report.
        if (!type || !type->is_string() || !id || !id->is_int64() || !position || !position->is_int64() || !duration
            || !duration->is_int64() || (episode && !episode->is_int64()))
            continue;
        ProgressReport report;
        report.mediaType = QString::fromUtf8(type->get_string().data(), qsizetype(type->get_string().size()));
        report.mediaId = id->get_int64();
        report.position = position->get_int64();
        report.duration = duration->get_int64();
        if (episode)
            report.episodeId = episode->get_int64();
        reports.append(report);
    }
    return reports;
}

QByteArray ProgressOutbox::serialize(const QList<ProgressReport> &reports)
{
    json::array array;
    for (const ProgressReport &report : reports) {
        const QByteArray type = report.mediaType.toUtf8();
        json::object o{{"media_type", std::string_view(type.constData(), std::size_t(type.size()))},
                       {"media_id", report.mediaId}};
        // Left out when there is none, not written as null, because parse() would refuse the
        // entry.
        if (report.episodeId)
            o["episode_id"] = *report.episodeId;
        o["position"] = report.position;
        o["duration"] = report.duration;
        array.emplace_back(std::move(o));
    }
    const std::string text = json::serialize(array);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Synchronous on the UI thread: a few hundred bytes, written only when a report could not be sent.
void ProgressOutbox::load()
{
    if (m_reports)
        return;
    // Set before any reading, so that a missing or unreadable file counts as an empty list and is
    // not tried again on each call. The next store() then replaces that file.
    m_reports.emplace();
    const QString file = path();
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || info.size() > kMaxFileBytes)
        return;
    QFile in(file);
    // One byte over the limit is asked for, so that a file that grew after the size check is
    // refused by parse() and not cut short.
    if (in.open(QIODevice::ReadOnly))
        *m_reports = parse(in.read(kMaxFileBytes + 1));
}

void ProgressOutbox::store()
{
    const QString file = path();
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).path()))
        return;
    // No file stands for an empty list, which is also how load() takes it.
    if (m_reports->isEmpty()) {
        QFile::remove(file);
        return;
    }
    const QByteArray bytes = serialize(*m_reports);
    QSaveFile out(file);
    // QSaveFile writes beside the target and replaces it in commit(), so a failure on the way
    // leaves the previous file whole. The list in memory keeps the change either way, and the next
    // store() writes it again.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        qCWarning(lcStore) << "kept progress reports could not be stored";
}

} // namespace lu
