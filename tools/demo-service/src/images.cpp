/*
 * Draws pictures on demand and keeps them as files. A request first looks for a stored file;
 * failing that, the picture is rendered on the thread that owns the object, written to the folder
 * and returned. Rendering paints a background whose colours and shapes derive from the picture's
 * name and the seed, then adds the text blocks that the layout step has measured. The constructor
 * must have loaded the font families before any text is measured, and it empties the folder when
 * the artwork version differs.
 */
#include "images.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTextLayout>
#include <QThread>

#include <mutex>

namespace demo {

namespace {

// Bump when the drawing changes so that clients refetch.
constexpr char kArtworkVersion[] = "art-2";

// Held only while a finished picture is written to disk; rendering happens outside it.
std::mutex g_renderLock;

// Registers every file that exists, not just the first, so that several weights of a family are
// available together. The name returned comes from the first file that yields one; when none does,
// the fallback name is returned unchecked.
QString loadFamily(const QStringList &files, const QString &fallback)
{
    QString family;
    for (const QString &file : files) {
        if (!QFile::exists(file))
            continue;
        int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && family.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
    }
    return family.isEmpty() ? fallback : family;
}

// Scrambles all 64 bits so that neighbouring inputs give unrelated outputs. The sums and products
// are meant to wrap, which is well defined for unsigned numbers.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A text set in whole lines: the lines joined by line breaks, and the height they take.
struct Fitted {
    QString text;
    QFont font;
    // Includes a fifth of the pixel size on top of the lines, so a box of this height is a little
    // taller than its text.
    qreal height = 0;
};

// The text broken into lines no wider than width.
QStringList wrapLines(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // A single word wider than the line is broken inside the word instead of running past the
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before textStart and textLength are read, because it decides how
        // much text the line takes.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Largest pixel size from maxPx down whose lines fit in width and height, at most maxLines of them. When even
// minPx does not fit, the lines that do are kept and the last one ends in an ellipsis: a title is shortened,
// never cut through its letters.
Fitted fitLines(const QString &family, int weight, const QString &text, qreal width, qreal height, int maxLines,
                int maxPx, int minPx)
{
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    for (int px = maxPx; px >= minPx; --px) {
        font.setPixelSize(px);
        // Tall strokes (the bar of گ, the top of ط) and the shadow reach past the line box: room for them.
        const QFontMetricsF metrics(font);
        const qreal lineHeight = metrics.lineSpacing();
        const QStringList lines = wrapLines(text, font, width);
        // Two lines with a spacing of 40 at 30 pixels need 2 * 40 + 6 = 86.
        const qreal need = lines.size() * lineHeight + px * 0.2;
        if (lines.size() <= maxLines && need <= height)
            return {lines.join(u'\n'), font, need};
        if (px > minPx)
            continue;
        // Reached only at minPx. With height 100, size 10 and spacing 15, (100 - 2) / 15 gives 6
        // lines, which maxLines may lower further. At least one line is kept even if the height is
        // too small for it.
        const int keep = qBound(1, int((height - px * 0.2) / lineHeight), maxLines);
        QStringList shown = lines.mid(0, keep);
        if (lines.size() > keep) {
            // The last kept line is joined with everything after it before eliding, so the
            // ellipsis falls where the width runs out and not at the old line break.
            const QString rest = lines.mid(keep - 1).join(u' ');
            shown.last() = metrics.elidedText(rest, Qt::ElideRight, width);
        }
        return {shown.join(u'\n'), font, shown.size() * lineHeight + px * 0.2};
    }
    // Reached only when maxPx is below minPx; the result is then empty and takes no height.
    return {};
}

} // namespace

Images::Images(const QString &folder, quint64 seed) : m_folder(folder), m_seed(seed)
{
    QDir().mkpath(m_folder);
    // Pictures drawn by an older version of the drawing are dropped, so they are drawn again.
    QFile stamp(m_folder + QStringLiteral("/.artwork"));
    if (!stamp.open(QIODevice::ReadOnly) || stamp.readAll() != kArtworkVersion) {
        stamp.close();
        QDir old(m_folder);
        // Every file goes, including the hidden stamp itself, so nothing but generated pictures
        // may be kept in this folder.
        for (const QString &name : old.entryList(QDir::Files | QDir::Hidden))
            old.remove(name);
        // The new stamp is written after the deletions: a start that is cut short in between finds
        // no matching stamp next time and clears the folder again.
        QSaveFile mark(stamp.fileName());
        if (mark.open(QIODevice::WriteOnly)) {
            mark.write(kArtworkVersion);
            mark.commit();
        }
    }
    const QString fa = QStringLiteral(LUMORA_DEMO_FONT_DIR);
    m_persianFamily = loadFamily({fa + QStringLiteral("/Vazirmatn-Bold.ttf"), fa + QStringLiteral("/Vazirmatn-Regular.ttf")},
                                 QStringLiteral("DejaVu Sans"));
    // Loaded second because the Persian family is its fallback.
    m_latinFamily = loadFamily({QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Bold.otf"),
                                QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Regular.otf")},
                               m_persianFamily);
}

QSize Images::sizeOf(ImageSpec::Kind kind)
{
    switch (kind) {
    case ImageSpec::Kind::poster: return {400, 600};
    case ImageSpec::Kind::backdrop: return {1280, 720};
    case ImageSpec::Kind::still: return {640, 360};
    case ImageSpec::Kind::photo: return {300, 400};
    case ImageSpec::Kind::logo: return {256, 256};
    }
    return {};
}

std::optional<ImageFile> Images::get(const ImageSpec &wanted)
{
    const bool png = wanted.kind == ImageSpec::Kind::logo;
    ImageFile file;
    file.contentType = png ? "image/png" : "image/jpeg";
    // The tag depends on the version, the seed and the name, not on the titles or the bytes.
    // Pictures that differ only in their texts therefore need different names, or clients and the
    // stored files will treat them as one. The quotes are part of an HTTP entity tag.
    file.etag = '"'
        + QCryptographicHash::hash(QByteArray(kArtworkVersion) + '/' + QByteArray::number(m_seed) + '/'
                                       + wanted.name.toUtf8(),
                                   QCryptographicHash::Sha1)
              .toHex()
              .left(20)
        + '"';
    const QString path = m_folder + u'/' + wanted.name;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        file.bytes = existing.readAll();
        // An empty file counts as missing and is rendered again.
        if (!file.bytes.isEmpty())
            return file;
    }

    QByteArray bytes;
    // A blocking queued call to the object's own thread would deadlock, so that thread renders
    // directly. Other threads wait until its event loop has run the lambda, which is why capturing
    // locals by reference works and why that loop must be running.
    if (QThread::currentThread() == thread()) {
        bytes = render(wanted);
    } else {
        QMetaObject::invokeMethod(this, [&] { bytes = render(wanted); }, Qt::BlockingQueuedConnection);
    }
    if (bytes.isEmpty())
        return std::nullopt;
    {
        // Two threads asking for one new image both render it; the rename makes either copy whole.
        std::lock_guard lock(g_renderLock);
        // Failing to store is not an error: the bytes are still returned, and the next request for
        // this name renders again.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(bytes);
            out.commit();
        }
    }
    file.bytes = bytes;
    return file;
}

void Images::drawBlock(QPainter &p, const TextBlock &block)
{
    p.setFont(block.font);
    // The box was measured to hold the lines; strokes that reach past it are drawn, not cut.
    const int flags = block.align | Qt::TextDontClip;
    // A soft shadow keeps light text readable on any field.
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(block.box.translated(1.5, 2), flags, block.text);
    p.setPen(block.color);
    p.drawText(block.box, flags, block.text);
}

QList<TextBlock> Images::layoutText(const ImageSpec &wanted) const
{
    const QSize size = sizeOf(wanted.kind);
    const qreal w = size.width(), ht = size.height();
    const bool wide = wanted.kind == ImageSpec::Kind::backdrop || wanted.kind == ImageSpec::Kind::still;
    // Wide pictures set their text to the right, in a region that starts at 35% of the width; the
    // others centre it.
    const int align = wide ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignHCenter | Qt::AlignVCenter);

    struct Part {
        Fitted fitted;
        QColor color;
    };
    QList<Part> parts; // top to bottom
    QRectF region;     // where the texts go
    qreal gap = 0;
    if (wanted.kind == ImageSpec::Kind::logo) {
        region = QRectF(24, 32, 208, 192);
        gap = 6;
        // The English line is measured first, though it stands below, so that the Persian title
        // can have all the height left: if it takes 35, the title gets 192 - 35 - 6 = 151.
        const Fitted en = fitLines(m_latinFamily, 600, wanted.title.en, region.width(), 40, 1, 26, 12);
        const Fitted fa = fitLines(m_persianFamily, 800, wanted.title.fa, region.width(), region.height() - en.height - gap, 2, 64, 18);
        parts = {{fa, Qt::white}, {en, QColor(255, 255, 255, 220)}};
    } else {
        const qreal margin = w * 0.06;
        region = wide ? QRectF(w * 0.35, ht * 0.45, w * 0.65 - margin, ht * 0.5)
                      : QRectF(margin, ht * 0.4, w - 2 * margin, ht * 0.56);
        gap = ht * 0.012;
        // What remains of the region after each text. A 400x600 poster has a region 336 high and a
        // gap of 7.2; a caption of height 30 leaves 298.8. Texts are measured from the bottom up
        // and prepended, so the Persian title comes last and gets the rest.
        qreal left = region.height();
        if (!wanted.caption.en.isEmpty()) {
            const Fitted cap = fitLines(m_latinFamily, 500, wanted.caption.en, region.width(), ht * 0.07, 1, int(ht * 0.04), 8);
            parts.prepend({cap, QColor(255, 255, 255, 190)});
            left -= cap.height + gap;
        }
        const Fitted en = fitLines(m_latinFamily, 700, wanted.title.en, region.width(), qMin(left * 0.4, ht * 0.16), 2,
                                   int(ht * 0.05), 10);
        parts.prepend({en, QColor(255, 255, 255, 225)});
        left -= en.height + gap;
        const Fitted fa = fitLines(m_persianFamily, 800, wanted.title.fa, region.width(), left, 3, int(ht * 0.11), 14);
        parts.prepend({fa, Qt::white});
    }

    // Stacked without overlap: from the region's bottom up, or centred in a logo's tile.
    qreal total = -gap;
    // The sum starts at minus one gap because n texts have n - 1 gaps between them. Heights 100,
    // 40 and 20 with a gap of 7.2 give 174.4, so on a poster whose region ends at 576 the first
    // text starts at 401.6.
    for (const Part &part : parts)
        total += part.fitted.height + gap;
    qreal y = wanted.kind == ImageSpec::Kind::logo ? region.center().y() - total / 2 : region.bottom() - total;
    QList<TextBlock> blocks;
    for (const Part &part : parts) {
        blocks.append({part.fitted.text, part.fitted.font, part.color, QRectF(region.left(), y, region.width(), part.fitted.height), align});
        y += part.fitted.height + gap;
    }
    return blocks;
}

QByteArray Images::render(const ImageSpec &wanted)
{
    const QSize size = sizeOf(wanted.kind);
    const bool png = wanted.kind == ImageSpec::Kind::logo;
    QImage image(size, png ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A new QImage holds undefined pixels. For a logo this also makes the area outside the tile
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The remainder of a negative hue is negative in C++, and fromHsv needs 0 to 359: -30 becomes
    // 330.
    const int hue = ((wanted.hue % 360) + 360) % 360;
    const QRectF all(QPointF(0, 0), QSizeF(size));
    quint64 h = mix(qHash(wanted.name) ^ m_seed);
    // Gives 0 to n - 1 and advances h, so adding or removing a call changes every value drawn
    // after it.
    auto next = [&h](int n) { h = mix(h); return int(h % quint64(n)); };

    QLinearGradient field(all.topLeft(), all.bottomRight());
    field.setColorAt(0, QColor::fromHsv(hue, 150 + next(80), 170 + next(70)));
    field.setColorAt(1, QColor::fromHsv((hue + 30 + next(60)) % 360, 200, 40 + next(40)));

    if (wanted.kind == ImageSpec::Kind::logo) {
        QPainterPath tile;
        // The corners outside this inset tile stay transparent, which is why logos are stored as
        // PNG.
        tile.addRoundedRect(all.adjusted(8, 8, -8, -8), 36, 36);
        p.fillPath(tile, field);
    } else {
        p.fillRect(all, field);
        // A few translucent discs make each picture recognisably its own.
        for (int i = 0; i < 5; ++i) {
            // Between 15% and 54% of the width: 60 to 216 pixels on a poster.
            const qreal r = size.width() * (0.15 + next(40) / 100.0);
            const QPointF c(next(size.width()), next(size.height()));
            QRadialGradient disc(c, r);
            QColor col = QColor::fromHsv((hue + 180 + next(120)) % 360, 120 + next(100), 255, 90);
            disc.setColorAt(0, col);
            // Same colour with no opacity at the rim, so the disc fades out without an edge.
            col.setAlpha(0);
            disc.setColorAt(1, col);
            p.setPen(Qt::NoPen);
            p.setBrush(disc);
            p.drawEllipse(c, r, r);
        }
        if (wanted.kind == ImageSpec::Kind::photo) {
            // A head-and-shoulders silhouette.
            p.setBrush(QColor::fromHsv(hue, 60, 30, 200));
            const qreal w = size.width();
            p.drawEllipse(QPointF(w / 2, size.height() * 0.36), w * 0.2, w * 0.23);
            // The shoulders reach below the picture, from 248 to 488 on a photo 400 high, and are
            // cut by its lower edge.
            p.drawEllipse(QPointF(w / 2, size.height() * 0.92), w * 0.42, size.height() * 0.3);
        }
        // Darken the lower part where the text sits.
        QLinearGradient shade(QPointF(0, size.height() * 0.45), QPointF(0, size.height()));
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 190));
        p.fillRect(all, shade);
    }
    for (const TextBlock &block : layoutText(wanted))
        drawBlock(p, block);
    // Painting has to end before the image is encoded.
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoding failure becomes empty bytes, which get turns into no result.
    if (!image.save(&buffer, png ? "PNG" : "JPG", png ? -1 : 85))
        return {};
    return bytes;
}

} // namespace demo
