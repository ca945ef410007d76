/*
 * Generates a catalogue of films, series, episodes, actors and channels in memory and renders it
 * as JSON. The constructor fills the lists by drawing from one seeded generator, so adding,
 * removing or moving a draw changes what is generated after it. Records point at each other by
 * list position, while the JSON and the lookups use ids, which start at 1. Queries collect title
 * positions, put them in order and pass them to the summary builder, which the detail view
 * extends. The view passed to the JSON methods carries the language, the base address and the
 * optional signer for paid video. Subtitle tracks are made separately, from the overview text of a
 * film or episode.
 */
#include "catalog.h"

#include "http_util.h"
#include "media_links.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace demo {

namespace {

// splitmix64: the same sequence on every platform and compiler, unlike the standard distributions.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // The stored state only moves by a constant step; the mixing below works on the copy, so
        // each call advances the sequence by exactly one.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(0, 5) can give any of six values. hi must not be below lo,
    // since hi equal to lo - 1 would make the divisor zero.
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    // The remainder runs from 0 to 99, so 0 percent never succeeds and 100 always does. One number
    // is drawn either way.
    bool chance(int percent) { return int(next() % 100) < percent; }
    // The list must not be empty, because its size is the divisor. The result refers to the entry
    // in the list itself, which lets callers compare addresses to see whether two picks hit the
    // same entry.
    template<typename T>
    const T &of(std::span<const T> list) { return list[next() % list.size()]; }

private:
    std::uint64_t m_state;
};

constexpr std::int64_t kCatalogueEpoch = 1796083200; // 2026-12-01T00:00:00Z: dates are stable across runs

Text text(const Word &w) { return {QString::fromUtf8(w.fa), QString::fromUtf8(w.en)}; }

// Keeps ASCII letters and digits and turns each run of other characters into a single dash, with
// none at either end: "Beyond the Sea" becomes "beyond-the-sea". Text without any ASCII letter or
// digit gives an empty string.
QString slugify(const QString &en)
{
    QString out;
    for (QChar c : en.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u'-'))
            out += u'-';
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

// Arabic yeh and kaf are typed for the Persian letters on many keyboards; match them alike.
QString foldForSearch(QString s)
{
    // The last replacement turns the zero-width non-joiner into a space, so a word typed with a
    // plain space still matches. The needle and the titles must both go through this function, or
    // the replaced letters would no longer compare equal.
    s.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), u' ');
    return s.toCaseFolded();
}

// Both nouns and the adjective are drawn before the pattern is chosen, even if the pattern ignores
// some of them. Each call therefore takes four draws, whichever case is picked.
Text composeTitle(Rng &rng)
{
    const Word &n1 = rng.of(nouns());
    const Word &n2 = rng.of(nouns());
    const Word &adj = rng.of(adjectives());
    QString fa1 = QString::fromUtf8(n1.fa), fa2 = QString::fromUtf8(n2.fa);
    QString en1 = QString::fromUtf8(n1.en), en2 = QString::fromUtf8(n2.en);
    switch (rng.range(0, 5)) {
    case 0:
        return {ezafe(fa1) + u' ' + QString::fromUtf8(adj.fa), QString::fromUtf8(adj.en) + u' ' + en1};
    case 1:
        // The same noun picked twice would read "X of the X", so this falls back to the pattern of
        // case 2.
        if (&n1 == &n2)
            return {QStringLiteral("آخرین ") + fa1, QStringLiteral("The Last ") + en1};
        return {ezafe(fa1) + u' ' + fa2, en1 + QStringLiteral(" of the ") + en2};
    case 2:
        return {QStringLiteral("آخرین ") + fa1, QStringLiteral("The Last ") + en1};
    case 3:
        return {QStringLiteral("آن‌سوی ") + fa1, QStringLiteral("Beyond the ") + en1};
    case 4:
        return {QStringLiteral("بازگشت به ") + fa1, QStringLiteral("Return to the ") + en1};
    default:
        // Two equal nouns would give "X and X"; the adjective pattern of case 0 is used instead.
        if (&n1 == &n2)
            return {ezafe(fa1) + u' ' + QString::fromUtf8(adj.fa), QString::fromUtf8(adj.en) + u' ' + en1};
        return {fa1 + QStringLiteral(" و ") + fa2, en1 + QStringLiteral(" and ") + en2};
    }
}

// Formatting in UTC keeps the text independent of the machine's time zone and ends it with Z.
QString iso(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// The position in this table sets the genre's id (position + 1) and is what titles store.
// Inserting or moving a row renumbers the genres after it, and changing the number of rows also
// changes which genres the generator picks.
const struct {
    const char *slug, *fa, *en, *color;
} kGenres[] = {
    {"action", "اکشن", "Action", "#E53935"},           {"drama", "درام", "Drama", "#8E24AA"},
    {"comedy", "کمدی", "Comedy", "#F9A825"},           {"thriller", "هیجان‌انگیز", "Thriller", "#D81B60"},
    {"romance", "عاشقانه", "Romance", "#EC407A"},      {"sci-fi", "علمی‌تخیلی", "Sci-Fi", "#1E88E5"},
    {"horror", "ترسناک", "Horror", "#546E7A"},         {"animation", "انیمیشن", "Animation", "#43A047"},
    {"documentary", "مستند", "Documentary", "#6D4C41"}, {"family", "خانوادگی", "Family", "#00ACC1"},
    {"crime", "جنایی", "Crime", "#5E35B1"},            {"history", "تاریخی", "History", "#A1887F"},
    {"adventure", "ماجراجویی", "Adventure", "#FB8C00"}, {"fantasy", "فانتزی", "Fantasy", "#7CB342"},
};

// The order matters beyond the ids: the constructor refers to "classics" by its position, 3.
const struct {
    const char *slug, *fa, *en, *descFa, *descEn;
} kCategories[] = {
    {"iranian-cinema", "سینمای ایران", "Iranian cinema", "فیلم‌ها و سریال‌های ایرانی از دیروز تا امروز",
     "Iranian films and series, old and new"},
    {"world-cinema", "سینمای جهان", "World cinema", "بهترین‌های سینمای جهان با زیرنویس فارسی",
     "The best of world cinema, with Persian subtitles"},
    {"kids", "کودک و نوجوان", "Kids and teens", "قصه‌ها و ماجراهای سرگرم‌کننده برای بچه‌ها",
     "Stories and adventures for younger viewers"},
    {"classics", "کلاسیک‌ها", "Classics", "آثاری که هرگز کهنه نمی‌شوند", "Titles that never grow old"},
    {"award-winners", "برندگان جوایز", "Award winners", "آثار برگزیده‌ی جشنواره‌ها",
     "Festival favourites and prize winners"},
    {"binge-worthy", "یک‌نفس", "Binge-worthy", "سریال‌هایی که نمی‌شود نیمه‌کاره رهایشان کرد",
     "Series you will not want to stop"},
};

// The position sets the channel's id, which also appears in its logo and stream addresses, so
// moving a row changes those too.
const struct {
    const char *fa, *en, *category;
} kChannels[] = {
    {"شبکه خبر", "News Channel", "news"},  {"ورزش", "Sports", "sports"},       {"نمایش", "Drama", "movies"},
    {"کودک", "Kids", "kids"},              {"مستند", "Documentary", "documentary"}, {"آوا", "Music", "music"},
    {"تماشا", "Tamasha", "series"},        {"سینما", "Cinema", "movies"},
};

const char *kCertifications[] = {"+3", "+7", "+12", "+15", "+18"};

} // namespace

Catalog::Catalog(std::uint64_t seed) : m_seed(seed)
{
    Rng rng(seed ^ 0x4C554D4F5241ull);

    for (int i = 0; i < int(std::size(kGenres)); ++i) {
        const auto &g = kGenres[i];
        // The id is one above the position. Titles keep the position, so the two must not be mixed
        // up when indexing m_genres.
        m_genres.push_back({i + 1, QString::fromUtf8(g.slug), {QString::fromUtf8(g.fa), QString::fromUtf8(g.en)},
                            QString::fromUtf8(g.color)});
    }
    for (int i = 0; i < int(std::size(kCategories)); ++i) {
        const auto &c = kCategories[i];
        m_categories.push_back({i + 1, QString::fromUtf8(c.slug), {QString::fromUtf8(c.fa), QString::fromUtf8(c.en)},
                                {QString::fromUtf8(c.descFa), QString::fromUtf8(c.descEn)}});
    }

    // Actors: distinct name pairs.
    QSet<QString> usedNames;
    const int actorCount = 96;
    // Counts accepted actors, not attempts: a repeated name uses up draws and is tried again. The
    // name lists must allow at least 96 different pairs for the loop to end.
    while (m_actors.size() < actorCount) {
        Text first = text(rng.of(firstNames())), last = text(rng.of(lastNames()));
        Text name{first.fa + u' ' + last.fa, first.en + u' ' + last.en};
        if (usedNames.contains(name.en))
            continue;
        usedNames.insert(name.en);
        // Ids follow the list order from 1, which actorById() depends on. The two empty fields are
        // the biography and the title list, which are filled in once the roles are known.
        m_actors.push_back({int(m_actors.size()) + 1, name, {}, {}, rng.range(0, 359)});
    }

    QSet<QString> usedTitles;
    // Draws again until the English title is new. Films and series share the set, so a series
    // cannot repeat a film's English title.
    auto uniqueTitle = [&]() {
        for (;;) {
            Text t = composeTitle(rng);
            if (!usedTitles.contains(t.en)) {
                usedTitles.insert(t.en);
                return t;
            }
        }
    };

    // Films take the first kMovies positions and series the rest; the episode loop below counts on
    // this split.
    for (int i = 0; i < kMovies + kSeries; ++i) {
        const bool series = i >= kMovies;
        TitleRec t{};
        t.series = series;
        // Films are numbered from 1 and series from 1001: the first series, at i == kMovies, gets
        // 1000 + 0 + 1. A title's id is therefore not always its position plus one.
        t.id = series ? 1000 + (i - kMovies) + 1 : i + 1;
        t.title = uniqueTitle();
        t.slug = slugify(t.title.en);
        const Word &city = rng.of(cities());
        const Word &plotA = rng.of(plotSentences());
        // A pointer rather than a reference, because it may have to be moved to another sentence.
        const Word *plotB = &rng.of(plotSentences());
        if (plotB == &plotA)
            plotB = &plotSentences()[(plotB - plotSentences().data() + 1) % plotSentences().size()];
        const Word &city2 = rng.of(cities());
        // arg() puts the city into each sentence's placeholder. The two cities are drawn
        // separately and may be the same.
        t.overview = {QString::fromUtf8(plotA.fa).arg(QString::fromUtf8(city.fa)) + u' '
                          + QString::fromUtf8(plotB->fa).arg(QString::fromUtf8(city2.fa)),
                      QString::fromUtf8(plotA.en).arg(QString::fromUtf8(city.en)) + u' '
                          + QString::fromUtf8(plotB->en).arg(QString::fromUtf8(city2.en))};
        t.tagline = text(rng.of(taglines()));
        // About seven titles in ten fall in 2010 to 2026, the others in 1962 to 2009.
        t.year = rng.chance(70) ? rng.range(2010, 2026) : rng.range(1962, 2009);
        // For a series this is only the base from which each episode's length is varied; the JSON
        // does not show it for the series itself.
        t.duration = series ? rng.range(24, 58) : rng.range(78, 165);
        // Drawing a whole number and dividing by ten gives ratings from 4.5 to 9.6 with one
        // decimal.
        t.rating = rng.range(45, 96) / 10.0;
        t.certification = QString::fromUtf8(kCertifications[rng.range(0, int(std::size(kCertifications)) - 1)]);
        t.isFree = rng.chance(22);
        t.downloadEnabled = rng.chance(85);
        t.featured = rng.chance(8);
        t.trending = rng.chance(22);
        t.hasTrailer = rng.chance(75);
        // Counted from 0 here; the trailer address adds 1.
        t.clip = rng.range(0, kClips - 1);
        const int genreCount = rng.range(1, 3);
        // Repeats are drawn again, so each genre is listed once per title. related() relies on
        // that when it counts shared genres.
        while (t.genres.size() < genreCount) {
            int g = rng.range(0, int(m_genres.size()) - 1);
            if (!t.genres.contains(g))
                t.genres.push_back(g);
        }
        // The 3 is the position of "classics" in kCategories. Titles from before 1995 go there
        // seven times in ten, and otherwise take any category, classics included, so about 75
        // percent end up there with six categories. For newer titles the chance is not drawn at
        // all.
        t.category = t.year < 1995 && rng.chance(70) ? 3 : rng.range(0, int(m_categories.size()) - 1);
        const int castCount = rng.range(4, 7);
        QList<int> chosen;
        while (chosen.size() < castCount) {
            int a = rng.range(0, actorCount - 1);
            // An actor appears once per cast, which also keeps a title from being listed twice on
            // the actor's page.
            if (chosen.contains(a))
                continue;
            chosen.push_back(a);
            Text first = text(rng.of(firstNames())), last = text(rng.of(lastNames()));
            t.cast.push_back({a, {first.fa + u' ' + last.fa, first.en + u' ' + last.en}});
            // The link back from actor to title uses i, the position this title takes when it is
            // appended at the end of the pass.
            m_actors[a].titles.push_back(i);
        }
        t.updatedAt = kCatalogueEpoch - std::int64_t(rng.range(0, 200)) * 86400 - rng.range(0, 86399);
        t.likes = rng.range(0, 4000);
        // The upper limit grows with the likes: 3000 likes allow up to 3000 / 3 + 20 = 1020
        // dislikes. The added 20 keeps the range valid when there are no likes.
        t.dislikes = rng.range(0, t.likes / 3 + 20);
        t.hue = rng.range(0, 359);
        m_titles.push_back(t);
    }

    // Episodes, after every title so that title indices are final.
    int episodeId = 1;
    for (int i = kMovies; i < kMovies + kSeries; ++i) {
        // This reference stays good through the loop because only m_episodes grows here, not
        // m_titles.
        TitleRec &s = m_titles[i];
        s.seasons = rng.range(1, 4);
        for (int season = 1; season <= s.seasons; ++season) {
            const int count = rng.range(6, 10);
            for (int n = 1; n <= count; ++n) {
                const Word &noun = rng.of(nouns());
                const Word &adj = rng.of(adjectives());
                const Word &plot = rng.of(plotSentences());
                const Word &city = rng.of(cities());
                EpisodeRec e{};
                // The count runs on across seasons and series, so an episode's id is its position
                // in m_episodes plus one. episodeById() depends on this.
                e.id = episodeId++;
                e.series = i;
                e.season = season;
                e.number = n;
                e.title = {ezafe(QString::fromUtf8(noun.fa)) + u' ' + QString::fromUtf8(adj.fa),
                           QString::fromUtf8(adj.en) + u' ' + QString::fromUtf8(noun.en)};
                e.overview = {QString::fromUtf8(plot.fa).arg(QString::fromUtf8(city.fa)),
                              QString::fromUtf8(plot.en).arg(QString::fromUtf8(city.en))};
                // Varies around the series' base length, so with bases of 24 to 58 the episodes
                // run from 20 to 62.
                e.duration = s.duration + rng.range(-4, 4);
                // About 18 percent of the episodes keep this unset, and their JSON then has no
                // "intro_end" field.
                if (rng.chance(82))
                    e.introEnd = rng.range(20, 95);
                // An episode can be downloaded only if its series can. For a series with downloads
                // off, the second draw is skipped.
                e.downloadEnabled = s.downloadEnabled && rng.chance(95);
                e.clip = rng.range(0, kClips - 1);
                // Read before the append on the next line, the size is the position the episode is
                // about to take.
                s.episodes.push_back(int(m_episodes.size()));
                m_episodes.push_back(e);
            }
        }
    }

    // Biographies have to wait until every title has its cast, because they state the number of
    // roles. An actor who was never chosen gets a count of 0.
    for (ActorRec &a : m_actors) {
        const Word &city = rng.of(cities());
        const int born = rng.range(1948, 2002);
        const int n = int(a.titles.size());
        // Each arg() fills the lowest-numbered placeholder left, wherever it occurs, so the single
        // name argument fills both uses of %1 in the English text.
        a.bio = {QStringLiteral("%1 متولد سال %2 در %3 است. بازیگری را از صحنه‌ی تئاتر آغاز کرد و تاکنون در %4 فیلم و سریال بازی کرده است.")
                     .arg(a.name.fa)
                     .arg(born)
                     .arg(QString::fromUtf8(city.fa))
                     .arg(n),
                 QStringLiteral("%1 was born in %2 in %3. Starting out on the stage, %1 has since appeared in %4 films and series.")
                     .arg(a.name.en)
                     .arg(born)
                     .arg(QString::fromUtf8(city.en))
                     .arg(n)};
    }

    for (int i = 0; i < int(std::size(kChannels)); ++i) {
        const auto &c = kChannels[i];
        m_channels.push_back({i + 1, {QString::fromUtf8(c.fa), QString::fromUtf8(c.en)}, QString::fromUtf8(c.category),
                              rng.range(0, 359)});
    }
}

// Compares the slug exactly and returns the first match, or null. The pointer refers into the
// catalogue's own list, so it must not outlive the catalogue.
const TitleRec *Catalog::title(bool series, const QString &slug) const
{
    for (const TitleRec &t : m_titles)
        if (t.series == series && t.slug == slug)
            return &t;
    return nullptr;
}

// Searches instead of indexing because series ids do not follow the list position. The kind must
// match too: 1001 asked for as a film gives null.
const TitleRec *Catalog::titleById(bool series, int id) const
{
    for (const TitleRec &t : m_titles)
        if (t.series == series && t.id == id)
            return &t;
    return nullptr;
}

const EpisodeRec *Catalog::episodeById(int id) const
{
    // Ids are positions plus one, so no search is needed. Zero, negative and too large ids give
    // null.
    return id >= 1 && id <= m_episodes.size() ? &m_episodes[id - 1] : nullptr;
}

const ActorRec *Catalog::actorById(int id) const
{
    // Works because the constructor numbers actors in list order and never reorders them.
    return id >= 1 && id <= m_actors.size() ? &m_actors[id - 1] : nullptr;
}

const ChannelRec *Catalog::channelById(int id) const
{
    return id >= 1 && id <= m_channels.size() ? &m_channels[id - 1] : nullptr;
}

json::object Catalog::genreJson(const View &v, const GenreRec &g) const
{
    return {{"id", g.id}, {"name", js(g.name.in(v.persian))}, {"slug", js(g.slug)}, {"color", js(g.color)}};
}

json::object Catalog::categoryJson(const View &v, const CategoryRec &c) const
{
    return {{"id", c.id},
            {"name", js(c.name.in(v.persian))},
            {"slug", js(c.slug)},
            {"description", js(c.description.in(v.persian))}};
}

// Lists both languages whatever the view's language is. The owner is a key such as "movie-7" or
// "episode-12", the form that subtitleTrack() takes.
json::array Catalog::subtitles(const View &v, const QString &owner) const
{
    json::array list;
    list.push_back(json::object{{"language", "fa"},
                                {"label", "فارسی"},
                                {"url", js(v.base + QStringLiteral("/media/subtitles/%1-fa.vtt").arg(owner))},
                                {"format", "vtt"}});
    list.push_back(json::object{{"language", "en"},
                                {"label", "English"},
                                {"url", js(v.base + QStringLiteral("/media/subtitles/%1-en.vtt").arg(owner))},
                                {"format", "vtt"}});
    return list;
}

// Free items get the plain address. Paid ones get a signed address if the view has a signer and
// nothing if it has none; callers then leave "video_url" out, so a missing field means the item
// cannot be played in this view.
std::optional<QString> Catalog::videoUrl(const View &v, const QString &item, bool free) const
{
    const QString url = v.base + QStringLiteral("/media/video/") + item + QStringLiteral(".mp4");
    if (free)
        return url;
    if (!v.paidMedia)
        return std::nullopt;
    // Signing uses the item's key and the current time, so the address is made anew for each
    // response rather than stored.
    return v.paidMedia->sign(url, item.toStdString(), QDateTime::currentSecsSinceEpoch());
}

json::object Catalog::summary(const View &v, const TitleRec &t) const
{
    const QString type = t.series ? QStringLiteral("series") : QStringLiteral("movie");
    // The kind is part of the key, as in "movie-7" or "series-1003", and picks the poster and
    // backdrop files.
    const QString key = type + u'-' + QString::number(t.id);
    json::object o;
    o["id"] = t.id;
    o["type"] = js(type);
    o["title"] = js(t.title.in(v.persian));
    o["slug"] = js(t.slug);
    o["overview"] = js(t.overview.in(v.persian));
    o["tagline"] = js(t.tagline.in(v.persian));
    o["poster_url"] = js(v.base + QStringLiteral("/media/posters/%1.jpg").arg(key));
    o["backdrop_url"] = js(v.base + QStringLiteral("/media/backdrops/%1.jpg").arg(key));
    if (t.hasTrailer)
        o["trailer_url"] = js(v.base + QStringLiteral("/media/video/trailer-%1.mp4").arg(t.clip + 1));
    // Only films have a video and a length of their own. For a series, full() puts these on the
    // episodes.
    if (!t.series) {
        if (const auto url = videoUrl(v, QStringLiteral("movie-%1").arg(t.id), t.isFree))
            o["video_url"] = js(*url);
        o["duration"] = t.duration;
    } else {
        o["seasons_count"] = t.seasons;
    }
    o["year"] = t.year;
    o["rating"] = t.rating;
    o["certification"] = js(t.certification);
    o["is_free"] = t.isFree;
    o["download_enabled"] = t.downloadEnabled;
    o["is_featured"] = t.featured;
    o["is_trending"] = t.trending;
    // Worked out from the year: a series from 2025 or later counts as ongoing, an older one as
    // ended, and films are always released.
    o["status"] = t.series ? (t.year >= 2025 ? "ongoing" : "ended") : "released";
    json::array genres;
    // These are positions in m_genres, not genre ids.
    for (int g : t.genres)
        genres.push_back(genreJson(v, m_genres[g]));
    o["genres"] = std::move(genres);
    o["category"] = categoryJson(v, m_categories[t.category]);
    o["updated_at"] = js(iso(t.updatedAt));
    return o;
}

// Starts from the summary and adds to it, so a field added there shows up in lists and detail
// pages alike.
json::object Catalog::full(const View &v, const TitleRec &t) const
{
    json::object o = summary(v, t);
    json::array cast;
    for (const CastRole &r : t.cast) {
        // r.actor is a position, while the photo address below uses the id, which is one higher.
        const ActorRec &a = m_actors[r.actor];
        cast.push_back(json::object{{"id", a.id},
                                    {"name", js(a.name.in(v.persian))},
                                    {"character", js(r.character.in(v.persian))},
                                    {"photo_url", js(v.base + QStringLiteral("/media/actors/%1.jpg").arg(a.id))}});
    }
    o["cast"] = std::move(cast);
    if (!t.series) {
        o["subtitles"] = subtitles(v, QStringLiteral("movie-%1").arg(t.id));
    } else {
        json::array episodes;
        for (int index : t.episodes) {
            const EpisodeRec &e = m_episodes[index];
            json::object eo{{"id", e.id},
                            {"season", e.season},
                            {"episode_number", e.number},
                            {"title", js(e.title.in(v.persian))},
                            {"overview", js(e.overview.in(v.persian))},
                            {"still_url", js(v.base + QStringLiteral("/media/stills/%1.jpg").arg(e.id))},
                            {"duration", e.duration},
                            {"download_enabled", e.downloadEnabled}};
            // Episodes have no free flag of their own; the series' flag decides for all of them.
            if (const auto url = videoUrl(v, QStringLiteral("episode-%1").arg(e.id), t.isFree))
                eo["video_url"] = js(*url);
            if (e.introEnd)
                eo["intro_end"] = *e.introEnd;
            eo["subtitles"] = subtitles(v, QStringLiteral("episode-%1").arg(e.id));
            episodes.push_back(std::move(eo));
        }
        o["episodes"] = std::move(episodes);
        // Tracks belong to the episodes, but the key is kept with an empty list so that films and
        // series have the same field.
        o["subtitles"] = json::array{};
    }
    // The percentage is rounded down: 100 likes and 50 dislikes give 10000 / 150 = 66. Without any
    // votes it is 0, which avoids dividing by zero.
    const int total = t.likes + t.dislikes;
    o["recommendations"] = json::object{{"total", total},
                                        {"likes", t.likes},
                                        {"dislikes", t.dislikes},
                                        {"percent", total ? t.likes * 100 / total : 0}};
    return o;
}

// Keeps the given order and expects valid positions in m_titles, not ids.
json::array Catalog::items(const View &v, const QList<int> &indices) const
{
    json::array out;
    for (int i : indices)
        out.push_back(summary(v, m_titles[i]));
    return out;
}

// Takes positions and returns them ordered, highest value first. An absent or unknown sort name
// matches none of the tests and ends up with the newest-first order.
QList<int> Catalog::sorted(QList<int> indices, const std::optional<QString> &sort) const
{
    // Builds a comparison from a function that reads the sort value. Equal values fall back to the
    // catalogue position, so the order does not depend on how the list came in and pages stay
    // consistent between requests.
    auto by = [this](auto key) {
        return [this, key](int a, int b) {
            auto ka = key(m_titles[a]), kb = key(m_titles[b]);
            if (ka != kb)
                return ka > kb;
            return a < b;
        };
    };
    if (sort == QStringLiteral("rating"))
        std::stable_sort(indices.begin(), indices.end(), by([](const TitleRec &t) { return t.rating; }));
    else if (sort == QStringLiteral("year"))
        std::stable_sort(indices.begin(), indices.end(), by([](const TitleRec &t) { return t.year; }));
    else if (sort == QStringLiteral("updated"))
        std::stable_sort(indices.begin(), indices.end(), by([](const TitleRec &t) { return t.updatedAt; }));
    else // newest: latest release first, the most recently touched among equals
        std::stable_sort(indices.begin(), indices.end(),
                         by([](const TitleRec &t) { return std::pair(t.year, t.updatedAt); }));
    return indices;
}

json::object Catalog::home(const View &v) const
{
    QList<int> all, movies, series;
    for (int i = 0; i < m_titles.size(); ++i) {
        all.push_back(i);
        (m_titles[i].series ? series : movies).push_back(i);
    }
    // Filters positions without changing their order.
    auto only = [this](const QList<int> &from, auto keep) {
        QList<int> out;
        for (int i : from)
            if (keep(m_titles[i]))
                out.push_back(i);
        return out;
    };
    // A list shorter than n is returned whole, so a rail may hold fewer than 12 titles.
    auto top = [](QList<int> list, int n = 12) { return list.mid(0, n); };

    // The banner shows a recent, well-rated title.
    QList<int> featured = sorted(only(all, [](const TitleRec &t) { return t.featured && t.year >= 2015; }),
                                 QStringLiteral("rating"));
    // If no title qualifies for the banner, the best rated of all is used. first() needs a
    // non-empty list, so the catalogue must hold at least one title.
    const int featuredIndex = featured.isEmpty() ? sorted(all, QStringLiteral("rating")).first() : featured.first();

    QList<int> popular = series;
    // Counts likes alone and ignores dislikes. The stable sort leaves series with equal likes in
    // catalogue order.
    std::stable_sort(popular.begin(), popular.end(),
                     [this](int a, int b) { return m_titles[a].likes > m_titles[b].likes; });

    struct Rail {
        const char *key;
        Text title;
        QList<int> items;
    };
    // The rails are chosen independently, so one title may appear in several of them.
    const Rail rails[] = {
        {"recent_updates", {"تازه به‌روز شده", "Recently updated"}, top(sorted(all, QStringLiteral("updated")))},
        {"trending_movies", {"فیلم‌های پرطرفدار", "Trending movies"},
         top(sorted(only(movies, [](const TitleRec &t) { return t.trending; }), QStringLiteral("rating")))},
        {"trending_series", {"سریال‌های پرطرفدار", "Trending series"},
         top(sorted(only(series, [](const TitleRec &t) { return t.trending; }), QStringLiteral("rating")))},
        {"new_movies", {"تازه‌ترین فیلم‌ها", "New releases"}, top(sorted(movies, std::nullopt))},
        {"top_rated", {"بالاترین امتیازها", "Top rated"}, top(sorted(all, QStringLiteral("rating")))},
        {"popular_series", {"سریال‌های محبوب", "Popular series"}, top(popular)},
        // A key the client does not know: it must fall back to the title given here.
        {"editors_picks", {"انتخاب سردبیر", "Editors' picks"},
         top(sorted(only(all, [](const TitleRec &t) { return t.featured || t.isFree; }), QStringLiteral("year")))},
    };
    json::array railList;
    for (const Rail &r : rails)
        railList.push_back(
            json::object{{"key", r.key}, {"title", js(r.title.in(v.persian))}, {"items", items(v, r.items)}});
    // The banner title is sent in full, with cast and subtitles or episodes; the rails carry
    // summaries only.
    return {{"featured", full(v, m_titles[featuredIndex])}, {"rails", std::move(railList)}};
}

json::array Catalog::genreList(const View &v) const
{
    json::array out;
    for (const GenreRec &g : m_genres)
        out.push_back(genreJson(v, g));
    return out;
}

json::array Catalog::categoryList(const View &v) const
{
    json::array out;
    for (const CategoryRec &c : m_categories)
        out.push_back(categoryJson(v, c));
    return out;
}

// An unknown slug gives nothing, while a known genre without titles gives empty lists, so a caller
// can tell the two apart.
std::optional<json::object> Catalog::byGenre(const View &v, const QString &slug) const
{
    for (int g = 0; g < m_genres.size(); ++g) {
        if (m_genres[g].slug != slug)
            continue;
        QList<int> movies, series;
        // A title with several genres is found under each of them. g is the position, the same
        // value that the titles store.
        for (int i = 0; i < m_titles.size(); ++i)
            if (m_titles[i].genres.contains(g))
                (m_titles[i].series ? series : movies).push_back(i);
        return json::object{{"genre", genreJson(v, m_genres[g])},
                            {"movies", items(v, sorted(movies, QStringLiteral("rating")))},
                            {"series", items(v, sorted(series, QStringLiteral("rating")))}};
    }
    return std::nullopt;
}

std::optional<json::object> Catalog::byCategory(const View &v, const QString &slug) const
{
    for (int c = 0; c < m_categories.size(); ++c) {
        if (m_categories[c].slug != slug)
            continue;
        QList<int> movies, series;
        // Unlike genres, a title has exactly one category, so it appears under a single slug.
        for (int i = 0; i < m_titles.size(); ++i)
            if (m_titles[i].category == c)
                (m_titles[i].series ? series : movies).push_back(i);
        return json::object{{"category", categoryJson(v, m_categories[c])},
                            {"movies", items(v, sorted(movies, QStringLiteral("rating")))},
                            {"series", items(v, sorted(series, QStringLiteral("rating")))}};
    }
    return std::nullopt;
}

// A title must pass every filter that is set. Filtering and sorting cover the whole catalogue
// before the page is cut out, so the total counts all matches and not just the page.
json::object Catalog::list(const View &v, const ListQuery &query) const
{
    // A missing or blank search text leaves the needle empty, which turns the search off.
    // Otherwise a match in either language is enough, whatever language the view uses.
    const QString needle = query.q ? foldForSearch(query.q->trimmed()) : QString();
    QList<int> matches;
    for (int i = 0; i < m_titles.size(); ++i) {
        const TitleRec &t = m_titles[i];
        if (t.series != query.series)
            continue;
        if (!needle.isEmpty() && !foldForSearch(t.title.fa).contains(needle)
            && !foldForSearch(t.title.en).contains(needle))
            continue;
        // One matching genre is enough. An empty value counts as no filter, as it does for the
        // category below.
        if (query.genre && !query.genre->isEmpty()
            && std::none_of(t.genres.begin(), t.genres.end(),
                            [&](int g) { return m_genres[g].slug == *query.genre; }))
            continue;
        if (query.category && !query.category->isEmpty() && m_categories[t.category].slug != *query.category)
            continue;
        // Both year limits are inclusive, so equal limits select a single year.
        if (query.yearMin && t.year < *query.yearMin)
            continue;
        if (query.yearMax && t.year > *query.yearMax)
            continue;
        matches.push_back(i);
    }
    matches = sorted(matches, query.sort);
    const long long total = matches.size();
    // Compared before multiplying: a page number near the integer limit must not overflow.
    const long long lastPage = (total + query.perPage - 1) / query.perPage;
    // Pages count from 1, so page 3 at 20 per page starts at position 40. A page past the end
    // gives empty data instead of an error.
    QList<int> page = query.page <= lastPage
        ? matches.mid(qsizetype((query.page - 1) * query.perPage), qsizetype(query.perPage))
        : QList<int>{};
    // The requested page is reported back even when it lies past the end. An empty result still
    // reports a last page of 1, although the value computed above is 0.
    return {{"data", items(v, page)},
            {"meta",
             json::object{{"current_page", query.page},
                          {"per_page", query.perPage},
                          {"total", total},
                          {"last_page", std::max<long long>(1, (total + query.perPage - 1) / query.perPage)}}}};
}

// Suggests up to 12 titles of the same kind that share at least one genre, ranked by shared genres
// and then by rating. The title itself is left out, and the list is empty when nothing matches.
json::array Catalog::related(const View &v, const TitleRec &t) const
{
    QList<std::pair<int, int>> scored; // (shared genres, index)
    for (int i = 0; i < m_titles.size(); ++i) {
        const TitleRec &o = m_titles[i];
        if (o.series != t.series || o.id == t.id)
            continue;
        int shared = 0;
        // contains() adds 1 or 0: genres {1, 4, 6} against {4, 6, 9} give 2.
        for (int g : o.genres)
            shared += t.genres.contains(g);
        if (shared)
            scored.push_back({shared, i});
    }
    // Titles equal in both values stay in catalogue order, because the list was filled in that
    // order and the sort is stable.
    std::stable_sort(scored.begin(), scored.end(), [this](auto a, auto b) {
        if (a.first != b.first)
            return a.first > b.first;
        return m_titles[a.second].rating > m_titles[b.second].rating;
    });
    QList<int> picked;
    for (int k = 0; k < scored.size() && k < 12; ++k)
        picked.push_back(scored[k].second);
    return items(v, picked);
}

// Gives nothing for an unknown id. The titles come with the latest year first, films and series
// together.
std::optional<json::object> Catalog::actor(const View &v, int id) const
{
    const ActorRec *a = actorById(id);
    if (!a)
        return std::nullopt;
    return json::object{{"actor",
                         json::object{{"id", a->id},
                                      {"name", js(a->name.in(v.persian))},
                                      {"photo_url", js(v.base + QStringLiteral("/media/actors/%1.jpg").arg(a->id))},
                                      {"bio", js(a->bio.in(v.persian))}}},
                        {"titles", items(v, sorted(a->titles, QStringLiteral("year")))}};
}

json::array Catalog::tv(const View &v) const
{
    json::array out;
    for (const ChannelRec &c : m_channels)
        out.push_back(json::object{{"id", c.id},
                                   {"name", js(c.name.in(v.persian))},
                                   {"logo_url", js(v.base + QStringLiteral("/media/logos/%1.png").arg(c.id))},
                                   {"stream_url", js(v.base + QStringLiteral("/media/live/%1/index.m3u8").arg(c.id))},
                                   {"category", js(c.category)}});
    return out;
}

// Builds a WebVTT track by repeating the words of the item's overview. found must point to a valid
// bool: it tells an unknown owner, which returns empty bytes, from a track that was made.
QByteArray subtitleTrack(const Catalog &catalog, const QString &owner, bool persian, bool *found)
{
    *found = false;
    const Text *source = nullptr;
    if (owner.startsWith(QStringLiteral("movie-"))) {
        // mid(6) drops the "movie-" prefix, as mid(8) does for "episode-" below. Text that is not
        // a number converts to 0, which is no item's id, so it ends as not found.
        if (const TitleRec *t = catalog.titleById(false, owner.mid(6).toInt()))
            source = &t->overview;
    } else if (owner.startsWith(QStringLiteral("episode-"))) {
        if (const EpisodeRec *e = catalog.episodeById(owner.mid(8).toInt()))
            source = &e->overview;
    }
    if (!source)
        return {};
    *found = true;
    // One cue every six seconds for 45 minutes covers every generated clip.
    const QStringList words = source->in(persian).split(u' ', Qt::SkipEmptyParts);
    QByteArray out = "WEBVTT\n\n";
    // Writes whole seconds as hours, minutes and seconds, each padded to two digits: 1501 becomes
    // 00:25:01.000.
    auto stamp = [](int s) {
        return QStringLiteral("%1:%2:%3.000").arg(s / 3600, 2, 10, QChar(u'0')).arg(s / 60 % 60, 2, 10, QChar(u'0'))
            .arg(s % 60, 2, 10, QChar(u'0'));
    };
    // Cues start at second 1, 7, 13 and so on up to 2695, which makes 450. Each lasts five
    // seconds, leaving a one-second gap before the next.
    for (int i = 0, s = 1; s < 45 * 60; ++i, s += 6) {
        QStringList line;
        // Takes the next six words and wraps round at the end: with 20 words, cue i = 3 uses words
        // 18, 19, 0, 1, 2 and 3. The empty check prevents a remainder by zero.
        for (int k = 0; k < 6 && !words.isEmpty(); ++k)
            line << words[(i * 6 + k) % words.size()];
        // The times and the text go into one arg() call, so a percent sign in the text is not
        // taken for a placeholder. The closing blank line is what separates cues in WebVTT.
        out += QStringLiteral("%1\n%2 --> %3\n%4\n\n").arg(i + 1).arg(stamp(s), stamp(s + 5), line.join(u' ')).toUtf8();
    }
    return out;
}

} // namespace demo
