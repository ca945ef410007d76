// The title page's state: the title it was opened with, then its full record and related titles, and playing from
// the page (the subscription gate, watched marks, the resume question, progress reports and the next episode).
#pragma once

#include "core/page_load.h"
#include "models/media_item.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace lu {

// The load status (loading, refreshing, failed with its text, retry) is the page kit's: the summary the page was
// opened with stays on screen through all of it, and the full record replaces it only with its related titles.
class DetailScreenState : public PageLoad
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant item READ itemVariant NOTIFY changed)
    Q_PROPERTY(QVariantList related READ relatedVariant NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    // For a series: the episode the play button starts (the one in progress, else the first), or null.
    Q_PROPERTY(QVariant mainEpisode READ mainEpisodeVariant NOTIFY mainEpisodeChanged)
    // Whether that episode is one the person was watching (the button names it then).
    Q_PROPERTY(bool mainEpisodeInProgress READ mainEpisodeInProgress NOTIFY mainEpisodeChanged)

public:
    // Where the page's actions lead; tests put their own pages in.
    struct Pages
    {
        std::function<QObject *(const QVariantMap &inputs)> openPlayer;
        std::function<void(QObject *player)> closePlayer;
    };
    using Fetch = std::function<QCoro::Task<MediaItem>(MediaItem summary)>;
    using FetchRelated = std::function<QCoro::Task<QList<MediaItem>>(MediaItem full)>;

    explicit DetailScreenState(QObject *parent = nullptr);

    void setPages(Pages pages) { m_pages = std::move(pages); }
    void setFetch(Fetch fetch, FetchRelated related);

    // The title the page was opened with; loading starts at once.
    Q_INVOKABLE void open(const lu::MediaItem &item);

    const MediaItem &item() const { return m_item; }
    const QList<MediaItem> &related() const { return m_related; }
    double speed() const { return m_speed; }
    std::optional<Episode> mainEpisode() const;
    bool mainEpisodeInProgress() const { return episodeInProgress().has_value(); }

    // The play button, the trailer button and an episode card.
    Q_INVOKABLE void playMain();
    Q_INVOKABLE void playTrailer();
    Q_INVOKABLE void playEpisode(const lu::Episode &episode);
    // The page's answer to resumeRequested: 1 resume, 0 start over, anything else dismissed.
    Q_INVOKABLE void answerResume(int answer);

    struct PlayRequest
    {
        std::optional<QString> url;
        QString title;
        std::optional<qint64> episodeId;
        QList<Subtitle> subtitles;
        bool track = true;
    };
    QCoro::Task<> play(PlayRequest request);

    // The resume question's position text: "07:05", or "1:02:09" from an hour on.
    Q_INVOKABLE static QString formatPosition(qint64 seconds);
    // A tracked play offers to resume only from this record.
    static bool offersResume(const WatchProgress &progress);

signals:
    void changed();
    void mainEpisodeChanged();
    // A tracked play found a position worth resuming; the page asks and calls answerResume.
    void resumeRequested(const QString &time);

protected:
    QCoro::Task<> fetch(Attempt attempt) override;

private:
    void launch(const PlayRequest &request, qint64 startSeconds);
    QVariant itemVariant() const { return QVariant::fromValue(m_item); }
    QVariantList relatedVariant() const;
    std::optional<Episode> episodeInProgress() const;
    QVariant mainEpisodeVariant() const;

    MediaItem m_item;
    QList<MediaItem> m_related;
    double m_speed = 1.0;
    Pages m_pages;
    Fetch m_fetch;
    FetchRelated m_fetchRelated;
    // A play waiting for the answer to the resume question.
    std::optional<PlayRequest> m_pendingPlay;
    qint64 m_pendingPosition = 0;
};

} // namespace lu
