// One episode of a series.
#pragma once

#include "models/json_reader.h"
#include "models/subtitle.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

// A value type for QML. An episode has many fields and a list, so copies share one const record
// and cost only a pointer each.
class Episode
{
    Q_GADGET
    QML_VALUE_TYPE(episode)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(qint64 season READ season CONSTANT)
    Q_PROPERTY(qint64 episodeNumber READ episodeNumber CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariant stillUrl READ stillUrlVariant CONSTANT)
    Q_PROPERTY(QVariant videoUrl READ videoUrlVariant CONSTANT)
    Q_PROPERTY(QVariant duration READ durationVariant CONSTANT)
    Q_PROPERTY(QVariant introEnd READ introEndVariant CONSTANT)
    Q_PROPERTY(bool downloadEnabled READ downloadEnabled CONSTANT)
    Q_PROPERTY(QVariantList subtitles READ subtitlesVariant CONSTANT)

public:
    // An episode with id 0, season 1 and downloads allowed, not a null one.
    Episode();
    static Episode fromJson(const json::object &object, const JsonPath &path = {});

    qint64 id() const;
    // 1 when the service gives no season.
    qint64 season() const;
    // 0 when the service gives no number, so 0 does not prove that an episode is numbered so.
    qint64 episodeNumber() const;
    const QString &title() const;
    const std::optional<QString> &stillUrl() const;
    // May be none even for an episode that was read without error; test it before playing.
    const std::optional<QString> &videoUrl() const;
    std::optional<qint64> duration() const; // minutes
    std::optional<qint64> introEnd() const; // seconds from the start
    // True unless the service says otherwise: a missing flag allows the download.
    bool downloadEnabled() const;
    const QList<Subtitle> &subtitles() const;

    bool operator==(const Episode &other) const;

private:
    // QML reads the optional fields through these wrappers, as it has no std::optional.
    QVariant stillUrlVariant() const { return optionalVariant(stillUrl()); }
    QVariant videoUrlVariant() const { return optionalVariant(videoUrl()); }
    QVariant durationVariant() const { return optionalVariant(duration()); }
    QVariant introEndVariant() const { return optionalVariant(introEnd()); }
    // Returns a QVariantList by value; C++ code can use subtitles() for a reference.
    QVariantList subtitlesVariant() const { return variantList(subtitles()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
