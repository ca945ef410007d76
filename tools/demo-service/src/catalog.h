// The generated catalogue: titles, episodes, genres, categories, actors and channels, all derived from one seed.
#pragma once

#include "words.h"

#include <boost/json.hpp>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace demo {

struct GenreRec {
    int id;
    QString slug;
    Text name;
    QString color;
};

struct CategoryRec {
    int id;
    QString slug;
    Text name;
    Text description;
};

struct CastRole {
    int actor; // index into actors
    Text character;
};

struct EpisodeRec {
    int id;
    int series; // index into titles
    int season;
    int number;
    Text title;
    Text overview;
    int duration;
    std::optional<int> introEnd;
    bool downloadEnabled;
    int clip;
};

struct TitleRec {
    int id;
    bool series;
    QString slug;
    Text title;
    Text overview;
    Text tagline;
    int year;
    int duration; // minutes; for a series, a typical episode
    double rating;
    QString certification;
    bool isFree;
    bool downloadEnabled;
    bool featured;
    bool trending;
    bool hasTrailer;
    int clip;
    QList<int> genres; // indices
    int category;      // index
    QList<CastRole> cast;
    std::int64_t updatedAt; // seconds since the epoch
    int seasons = 0;
    QList<int> episodes; // indices, in season and episode order
    int likes = 0;
    int dislikes = 0;
    int hue;
};

struct ActorRec {
    int id;
    Text name;
    Text bio;
    QList<int> titles; // indices
    int hue;
};

struct ChannelRec {
    int id;
    Text name;
    QString category;
    int hue;
};

class MediaLinks;

// Which language the texts are answered in, where the media routes live, and whether the reader may play paid
// titles: their media addresses are signed for a subscriber and left out for everyone else.
struct View {
    bool persian;
    QString base; // e.g. "http://127.0.0.1:8765"
    const MediaLinks *paidMedia = nullptr;
};

struct ListQuery {
    bool series = false;
    std::optional<QString> sort;
    std::optional<QString> q;
    std::optional<QString> genre;
    std::optional<QString> category;
    std::optional<long long> yearMin;
    std::optional<long long> yearMax;
    long long page = 1;
    long long perPage = 21;
};

class Catalog
{
public:
    static constexpr int kMovies = 160;
    static constexpr int kSeries = 44;
    static constexpr int kClips = 4;

    explicit Catalog(std::uint64_t seed);

    std::uint64_t seed() const { return m_seed; }
    const QList<TitleRec> &titles() const { return m_titles; }
    const QList<EpisodeRec> &episodes() const { return m_episodes; }
    const QList<GenreRec> &genres() const { return m_genres; }
    const QList<CategoryRec> &categories() const { return m_categories; }
    const QList<ActorRec> &actors() const { return m_actors; }
    const QList<ChannelRec> &channels() const { return m_channels; }

    const TitleRec *title(bool series, const QString &slug) const;
    const TitleRec *titleById(bool series, int id) const;
    const EpisodeRec *episodeById(int id) const;
    const ActorRec *actorById(int id) const;
    const ChannelRec *channelById(int id) const;

    boost::json::object home(const View &v) const;
    boost::json::array genreList(const View &v) const;
    boost::json::array categoryList(const View &v) const;
    // Nothing when the slug is unknown.
    std::optional<boost::json::object> byGenre(const View &v, const QString &slug) const;
    std::optional<boost::json::object> byCategory(const View &v, const QString &slug) const;
    boost::json::object list(const View &v, const ListQuery &query) const;
    boost::json::object full(const View &v, const TitleRec &t) const;
    boost::json::array related(const View &v, const TitleRec &t) const;
    std::optional<boost::json::object> actor(const View &v, int id) const;
    boost::json::array tv(const View &v) const;

    boost::json::object summary(const View &v, const TitleRec &t) const;

private:
    boost::json::object genreJson(const View &v, const GenreRec &g) const;
    boost::json::object categoryJson(const View &v, const CategoryRec &c) const;
    boost::json::array subtitles(const View &v, const QString &owner) const;
    // The address of a video ("movie-12"): open when free, signed for a subscriber, nothing for anyone else.
    std::optional<QString> videoUrl(const View &v, const QString &item, bool free) const;
    boost::json::array items(const View &v, const QList<int> &indices) const;
    QList<int> sorted(QList<int> indices, const std::optional<QString> &sort) const;

    std::uint64_t m_seed;
    QList<TitleRec> m_titles;
    QList<EpisodeRec> m_episodes;
    QList<GenreRec> m_genres;
    QList<CategoryRec> m_categories;
    QList<ActorRec> m_actors;
    QList<ChannelRec> m_channels;
};

// A subtitle track for the clip behind a movie or episode, as WebVTT text.
QByteArray subtitleTrack(const Catalog &catalog, const QString &owner, bool persian, bool *found);

} // namespace demo
