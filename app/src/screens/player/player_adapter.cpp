/*
 * Turns application data into what the player takes: subtitle tracks, translated labels and the
 * address of the media. Service addresses, for the media as for subtitles, pass through
 * webAddress, which gives an empty string for a refused one. Callers read that empty string as a
 * missing source or a track to leave out.
 */
#include "screens/player/player_adapter.h"

#include "core/localization.h"
#include "core/url_launcher.h"
#include "models/lu_player_defaults.h"

#include <QDir>
#include <QUrl>

namespace lu {

namespace {

// An address from service data, as the engine may open it: http or https with a host, else empty. Anything
// else (file:, a share named by //host or \\host, a bare path) would have the engine open local or network files.
QString webAddress(const QString &address)
{
    // Strict parsing leaves a malformed address invalid, for instance one with a bare space, where
    // the default tolerant mode would repair it.
    const QUrl url(address, QUrl::StrictMode);
    return UrlLauncher::isWebAddress(url) ? url.toString(QUrl::FullyEncoded) : QString();
}

} // namespace

QList<LuSubtitle> LuSubtitleMapping::toLu(const QList<Subtitle> &subtitles)
{
    QList<LuSubtitle> result;
    result.reserve(subtitles.size());
    for (const Subtitle &s : subtitles) {
        const QString url = webAddress(s.url());
        if (!url.isEmpty())
            result.append(LuSubtitle{.language = s.language(), .label = s.label(), .url = url});
    }
    return result;
}

LuPlayerLabels luPlayerLabels()
{
    const auto t = [](const char *key) { return Localization::translate(QString::fromLatin1(key)); };
    LuPlayerLabels labels;
    labels.speed = t("player.speed");
    labels.subtitles = t("player.subtitles");
    labels.subtitlesOff = t("player.subtitles_off");
    labels.locked = t("player.locked");
    labels.error = t("player.error");
    labels.goBack = t("player.go_back");
    labels.retry = t("common.retry");
    labels.nextEpisode = t("player.next_episode");
    labels.skipIntro = t("player.skip_intro");
    labels.upNext = t("player.up_next");
    labels.play = t("common.play");
    labels.pause = t("player.pause");
    labels.seekBack = t("player.seek_back");
    labels.seekForward = t("player.seek_forward");
    labels.settings = t("player.settings");
    labels.lock = t("player.lock");
    labels.unlock = t("player.unlock");
    labels.mute = t("player.mute");
    labels.unmute = t("player.unmute");
    labels.live = t("player.live");
    labels.preparing = t("player.preparing");
    labels.fullscreen = t("player.fullscreen");
    labels.exitFullscreen = t("player.exit_fullscreen");
    labels.miniPlayer = t("player.mini_player");
    labels.leaveMiniPlayer = t("player.leave_mini_player");
    labels.volume = t("player.volume");
    labels.position = t("player.position");
    labels.cancel = t("common.cancel");
    return labels;
}

QList<double> PlayerAdapter::speeds() const
{
    return standardPlayerSpeeds();
}

QString PlayerAdapter::mediaSource(const QString &serviceSource, const QString &localFile) const
{
    // A service source decides alone: when webAddress refuses it the result is empty, even if a
    // local file was named too.
    if (!serviceSource.isEmpty())
        return webAddress(serviceSource);
    if (!localFile.isEmpty() && QDir::isAbsolutePath(localFile))
        return QUrl::fromLocalFile(localFile).toString(QUrl::FullyEncoded);
    return {};
}

QVariantList PlayerAdapter::toLu(const QVariantList &subtitles) const
{
    QVariantList result;
    for (const QVariant &v : subtitles) {
        // The exact type is compared, so a value that could merely be converted to a subtitle is
        // skipped.
        if (v.metaType() == QMetaType::fromType<Subtitle>()) {
            // A list of one reuses the mapping and its address check; an empty list back means the
            // address was refused.
            const QList<LuSubtitle> track = LuSubtitleMapping::toLu({v.value<Subtitle>()});
            if (!track.isEmpty())
                result.append(QVariant::fromValue(track.constFirst()));
        } else if (v.metaType() == QMetaType::fromType<LuSubtitle>()) {
            // Already in the player's form, but its address is still checked and replaced by the
            // encoded one.
            LuSubtitle track = v.value<LuSubtitle>();
            track.url = webAddress(track.url);
            if (!track.url.isEmpty())
                result.append(QVariant::fromValue(track));
        }
    }
    return result;
}

} // namespace lu
