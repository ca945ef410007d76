// Artwork generated per item on first request and kept in the data folder.
#pragma once

#include "words.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace demo {

struct ImageSpec {
    enum class Kind { poster, backdrop, still, photo, logo };
    Kind kind;
    QString name;  // file name inside the image folder, also the cache identity
    Text title;
    Text caption;  // a smaller second line (year, episode number, ...)
    int hue = 0;
};

// One text of a picture: its lines are centred vertically in box and aligned across it by align.
struct TextBlock {
    QString text;
    QFont font;
    QColor color;
    QRectF box;
    int align = 0;
};

struct ImageFile {
    QByteArray bytes;
    QByteArray contentType;
    QByteArray etag;
};

// Rendering needs the fonts of the GUI thread; request threads hand their work to it and wait.
class Images : public QObject
{

public:
    // Call on the GUI thread, after the application object exists.
    Images(const QString &folder, quint64 seed);

    // Any thread. Nothing when the image could not be rendered or stored.
    std::optional<ImageFile> get(const ImageSpec &wanted);

    static QSize sizeOf(ImageSpec::Kind kind);

    // Where the texts of a picture go; the picture draws exactly these, each with drawBlock.
    QList<TextBlock> layoutText(const ImageSpec &wanted) const;
    static void drawBlock(QPainter &p, const TextBlock &block);

private:
    QByteArray render(const ImageSpec &wanted);

    QString m_folder;
    quint64 m_seed;
    QString m_persianFamily;
    QString m_latinFamily;
};

} // namespace demo
