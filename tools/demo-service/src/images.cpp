#include "images.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QThread>

#include <mutex>

namespace demo {

namespace {

// Bump when the drawing changes so that clients refetch.
constexpr char kArtworkVersion[] = "art-1";

std::mutex g_renderLock;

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

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Largest pixel size from maxPx down at which the wrapped text fits the box.
QFont fitted(const QString &family, int weight, const QString &text, const QRectF &box, int maxPx, int minPx,
             QPainter &p)
{
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    for (int px = maxPx; px >= minPx; px -= 2) {
        font.setPixelSize(px);
        p.setFont(font);
        QRectF need = p.boundingRect(box, Qt::TextWordWrap | Qt::AlignCenter, text);
        if (need.width() <= box.width() + 0.5 && need.height() <= box.height() + 0.5)
            return font;
    }
    font.setPixelSize(minPx);
    return font;
}

void drawText(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &color, int align)
{
    p.setFont(font);
    // A soft shadow keeps light text readable on any field.
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(box.translated(1.5, 2), align | Qt::TextWordWrap, text);
    p.setPen(color);
    p.drawText(box, align | Qt::TextWordWrap, text);
}

} // namespace

Images::Images(const QString &folder, quint64 seed) : m_folder(folder), m_seed(seed)
{
    QDir().mkpath(m_folder);
    const QString fa = QStringLiteral(LUMORA_DEMO_FONT_DIR);
    m_persianFamily = loadFamily({fa + QStringLiteral("/Vazirmatn-Bold.ttf"), fa + QStringLiteral("/Vazirmatn-Regular.ttf")},
                                 QStringLiteral("DejaVu Sans"));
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
        if (!file.bytes.isEmpty())
            return file;
    }

    QByteArray bytes;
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
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(bytes);
            out.commit();
        }
    }
    file.bytes = bytes;
    return file;
}

QByteArray Images::render(const ImageSpec &wanted)
{
    const QSize size = sizeOf(wanted.kind);
    const bool png = wanted.kind == ImageSpec::Kind::logo;
    QImage image(size, png ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const int hue = ((wanted.hue % 360) + 360) % 360;
    const QRectF all(QPointF(0, 0), QSizeF(size));
    quint64 h = mix(qHash(wanted.name) ^ m_seed);
    auto next = [&h](int n) { h = mix(h); return int(h % quint64(n)); };

    QLinearGradient field(all.topLeft(), all.bottomRight());
    field.setColorAt(0, QColor::fromHsv(hue, 150 + next(80), 170 + next(70)));
    field.setColorAt(1, QColor::fromHsv((hue + 30 + next(60)) % 360, 200, 40 + next(40)));

    if (wanted.kind == ImageSpec::Kind::logo) {
        QPainterPath tile;
        tile.addRoundedRect(all.adjusted(8, 8, -8, -8), 36, 36);
        p.fillPath(tile, field);
        QFont faFont = fitted(m_persianFamily, 800, wanted.title.fa, QRectF(24, 60, 208, 96), 64, 18, p);
        drawText(p, QRectF(24, 60, 208, 96), wanted.title.fa, faFont, Qt::white, Qt::AlignCenter);
        QFont enFont = fitted(m_latinFamily, 600, wanted.title.en, QRectF(24, 160, 208, 40), 26, 12, p);
        drawText(p, QRectF(24, 160, 208, 40), wanted.title.en, enFont, QColor(255, 255, 255, 220), Qt::AlignCenter);
    } else {
        p.fillRect(all, field);
        // A few translucent discs make each picture recognisably its own.
        for (int i = 0; i < 5; ++i) {
            const qreal r = size.width() * (0.15 + next(40) / 100.0);
            const QPointF c(next(size.width()), next(size.height()));
            QRadialGradient disc(c, r);
            QColor col = QColor::fromHsv((hue + 180 + next(120)) % 360, 120 + next(100), 255, 90);
            disc.setColorAt(0, col);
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
            p.drawEllipse(QPointF(w / 2, size.height() * 0.92), w * 0.42, size.height() * 0.3);
        }
        // Darken the lower part where the text sits.
        QLinearGradient shade(QPointF(0, size.height() * 0.45), QPointF(0, size.height()));
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 190));
        p.fillRect(all, shade);

        const qreal w = size.width(), ht = size.height();
        const qreal margin = w * 0.06;
        QRectF faBox, enBox, capBox;
        if (wanted.kind == ImageSpec::Kind::backdrop || wanted.kind == ImageSpec::Kind::still) {
            faBox = QRectF(w * 0.35, ht * 0.52, w * 0.65 - margin, ht * 0.22);
            enBox = QRectF(w * 0.35, ht * 0.74, w * 0.65 - margin, ht * 0.1);
            capBox = QRectF(w * 0.35, ht * 0.85, w * 0.65 - margin, ht * 0.09);
        } else {
            faBox = QRectF(margin, ht * 0.56, w - 2 * margin, ht * 0.22);
            enBox = QRectF(margin, ht * 0.78, w - 2 * margin, ht * 0.09);
            capBox = QRectF(margin, ht * 0.88, w - 2 * margin, ht * 0.07);
        }
        const int align = (wanted.kind == ImageSpec::Kind::backdrop || wanted.kind == ImageSpec::Kind::still)
            ? int(Qt::AlignRight | Qt::AlignVCenter)
            : int(Qt::AlignCenter);
        QFont faFont = fitted(m_persianFamily, 800, wanted.title.fa, faBox, int(ht * 0.11), 12, p);
        drawText(p, faBox, wanted.title.fa, faFont, Qt::white, align);
        QFont enFont = fitted(m_latinFamily, 700, wanted.title.en, enBox, int(ht * 0.05), 9, p);
        drawText(p, enBox, wanted.title.en, enFont, QColor(255, 255, 255, 225), align);
        if (!wanted.caption.en.isEmpty()) {
            QFont capFont = fitted(m_latinFamily, 500, wanted.caption.en, capBox, int(ht * 0.04), 8, p);
            drawText(p, capBox, wanted.caption.en, capFont, QColor(255, 255, 255, 190), align);
        }
    }
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, png ? "PNG" : "JPG", png ? -1 : 85))
        return {};
    return bytes;
}

} // namespace demo
