// The last good copy of selected API answers, one JSON file per key, for showing content offline.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <boost/json/object.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class JsonCache
{
public:
    // Cache files are a few kilobytes; anything this large is not ours.
    static constexpr qsizetype kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr unsigned kMaxJsonDepth = 64;

    static JsonCache &instance();
    // root stands in for the application-support folder (tests); none asks QStandardPaths when needed.
    explicit JsonCache(std::optional<QString> root = std::nullopt);

    // Never throw: a cache that cannot be used behaves as an empty one.
    QCoro::Task<std::optional<boost::json::object>> read(QString key);
    QCoro::Task<> write(QString key, boost::json::object map);
    QCoro::Task<> clear();

    static QString fileNameFor(const QString &key);
    // The "data" object of a cache file's bytes, or none when the bytes are not a well-formed envelope.
    static std::optional<boost::json::object> parseEnvelope(QByteArrayView bytes);
    QString folderPath() const;

private:
    std::optional<QString> ensureDir();

    std::optional<QString> m_root;
    std::optional<QString> m_dir;   // the folder once found or created; forgotten by clear()
};

} // namespace lu
