/*
 * Converts the program's own values into the types the player takes: subtitle records into
 * LuSubtitle, translated texts into its labels, and a fixed list of speeds.
 */
#include "core/player_adapter.h"

#include "core/localization.h"

namespace lu {

QList<LuSubtitle> LuSubtitleMapping::toLu(const QList<Subtitle> &subtitles)
{
    QList<LuSubtitle> result;
    result.reserve(subtitles.size());
    for (const Subtitle &s : subtitles)
        result.append(LuSubtitle{.language = s.language(), .label = s.label(), .url = s.url()});
    return result;
}

// The texts are looked up on each call and handed over as they stand, so labels built earlier do
// not follow a later change of language.
LuPlayerLabels luPlayerLabels()
{
    const auto t = [](const char *key) { return Localization::translate(QString::fromLatin1(key)); };
    return LuPlayerLabels{
        .speed = t("player.speed"),
        .normal = QStringLiteral("Normal"),
        .subtitles = t("player.subtitles"),
        .subtitlesOff = t("player.subtitles_off"),
        .locked = t("player.locked"),
        .error = t("player.error"),
        .goBack = t("player.go_back"),
        .retry = t("common.retry"),
        .nextEpisode = t("player.next_episode"),
        .skipIntro = t("player.skip_intro"),
        .upNext = t("player.up_next"),
    };
}

QList<double> standardPlayerSpeeds()
{
    return {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
}

// An entry whose type is not exactly Subtitle is skipped, so the result can be shorter than the
// input: a Subtitle, a string and a Subtitle give two entries, and indexes into the two lists need
// not match.
QVariantList PlayerAdapter::toLu(const QVariantList &subtitles) const
{
    QList<Subtitle> records;
    for (const QVariant &v : subtitles) {
        if (v.metaType() == QMetaType::fromType<Subtitle>())
            records.append(v.value<Subtitle>());
    }
    QVariantList result;
    for (const LuSubtitle &s : LuSubtitleMapping::toLu(records))
        result.append(QVariant::fromValue(s));
    return result;
}

} // namespace lu
