// What the application hands the player package: the catalogue's subtitles in the player's form, the translated
// labels, the theme, and the check that a source from the service is a web address.
#pragma once

#include "models/lu_player_labels.h"
#include "models/lu_subtitle.h"
#include "models/subtitle.h"
#include "theme/lu_player_theme.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lu {

struct LuSubtitleMapping
{
    // One track per subtitle whose address is http or https with a host, in order; the format stays behind (the
    // engine detects it).
    static QList<LuSubtitle> toLu(const QList<Subtitle> &subtitles);
};

// Translated when called: a page shows the language that was active when it was built.
LuPlayerLabels luPlayerLabels();

// The same for pages written in QML.
class PlayerAdapter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(lu::LuPlayerTheme theme READ theme CONSTANT)
    Q_PROPERTY(QList<double> speeds READ speeds CONSTANT)

public:
    using QObject::QObject;

    LuPlayerTheme theme() const { return LuPlayerTheme::standard(); }
    QList<double> speeds() const;

    // Catalogue subtitles (as the records expose them) to player tracks, player tracks as they are; entries of
    // other types, and tracks that are not web addresses, are skipped.
    Q_INVOKABLE QVariantList toLu(const QVariantList &subtitles) const;
    Q_INVOKABLE lu::LuPlayerLabels labels() const { return luPlayerLabels(); }
    // What the player opens: a source from the service only when it is an http or https address with a host,
    // else a downloaded file when one is named; empty (the player shows its error) otherwise.
    Q_INVOKABLE QString mediaSource(const QString &serviceSource, const QString &localFile) const;
};

} // namespace lu
