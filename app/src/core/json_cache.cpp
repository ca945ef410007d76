#include "json_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace lu {

namespace json = boost::json;

JsonCache &JsonCache::instance()
{
    static JsonCache cache;
    return cache;
}

JsonCache::JsonCache(std::optional<QString> root) : m_root(std::move(root)) {}

QString JsonCache::folderPath() const
{
    const QString root = m_root ? *m_root : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty())
        return {};
    return root + QStringLiteral("/api_cache");
}

QString JsonCache::fileNameFor(const QString &key)
{
    QString name;
    name.reserve(key.size() + 5);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'_' || c == u'-';
        name += allowed ? c : QChar(u'_');
        // One character outside the basic plane is one "_", not two.
        if (c.isHighSurrogate() && i + 1 < key.size() && key.at(i + 1).isLowSurrogate())
            ++i;
    }
    return name + QStringLiteral(".json");
}

std::optional<QString> JsonCache::ensureDir()
{
    if (m_dir)
        return m_dir;
    const QString path = folderPath();
    if (path.isEmpty() || !QDir().mkpath(path))
        return std::nullopt;
    m_dir = path;
    return m_dir;
}

std::optional<json::object> JsonCache::parseEnvelope(QByteArrayView bytes)
{
    if (bytes.size() > kMaxFileBytes)
        return std::nullopt;
    try {
        json::parse_options options;
        options.max_depth = kMaxJsonDepth;
        boost::system::error_code ec;
        json::value doc = json::parse(std::string_view(bytes.data(), size_t(bytes.size())), ec, {}, options);
        if (ec || !doc.is_object())
            return std::nullopt;
        json::value *data = doc.as_object().if_contains("data");
        if (!data || !data->is_object())
            return std::nullopt;
        return std::move(data->as_object());
    } catch (const std::exception &) {
        // Only allocation can throw here; a file we cannot hold is a file we do not have.
        return std::nullopt;
    }
}

// File work is synchronous on the UI thread: the files are small, and no other thread touches them.
QCoro::Task<std::optional<json::object>> JsonCache::read(QString key)
{
    const std::optional<QString> dir = ensureDir();
    if (!dir)
        co_return std::nullopt;
    const QString path = *dir + QLatin1Char('/') + fileNameFor(key);
    // Only a regular file: a directory or a pipe under that name must neither error out nor block.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileBytes)
        co_return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    // Bounded even if the file grew after the size check.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    co_return parseEnvelope(bytes);
}

QCoro::Task<> JsonCache::write(QString key, json::object map)
{
    const std::optional<QString> dir = ensureDir();
    if (!dir)
        co_return;
    try {
        json::object envelope;
        envelope["saved_at"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
        envelope["data"] = std::move(map);
        const std::string text = json::serialize(envelope);
        // Written to a temporary file and renamed over the old one: a crash leaves the old file or the new one.
        QSaveFile file(*dir + QLatin1Char('/') + fileNameFor(key));
        if (!file.open(QIODevice::WriteOnly))
            co_return;
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            file.cancelWriting();
            co_return;
        }
        file.commit();
    } catch (const std::exception &) {
        // Out of memory while encoding: the cache keeps its previous copy.
    }
}

QCoro::Task<> JsonCache::clear()
{
    const std::optional<QString> dir = ensureDir();
    if (!dir)
        co_return;
    QDir(*dir).removeRecursively();
    m_dir.reset();
}

} // namespace lu
