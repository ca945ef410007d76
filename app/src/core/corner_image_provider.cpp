/*
 * Paints what a quarter circle leaves uncovered in a square, and registers that drawing with a QML
 * engine under the name "corner".
 */
#include "corner_image_provider.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

namespace lu {

CornerImageProvider::CornerImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage CornerImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Text that is not a number converts to 0 and is raised to 1, so the image is never empty.
    const int radius = qBound(1, id.section(QLatin1Char('/'), 0, 0).toInt(), 256);
    const QColor colour(id.section(QLatin1Char('/'), 1));
    // Drawn at the requested (device) size so the curve stays smooth on scaled screens.
    const int side = requestedSize.isValid() ? qBound(1, qMax(requestedSize.width(), requestedSize.height()), 1024) : radius;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(0, 0, side, side);
    QPainterPath inside;
    // The circle is twice the image's size: for side 14 its centre is (14, 14), the bottom-right
    // corner, leaving only the top-left wedge to fill.
    inside.addEllipse(QRectF(0, 0, 2.0 * side, 2.0 * side));
    p.fillPath(outside.subtracted(inside), colour.isValid() ? colour : QColor(Qt::black));
    p.end();
    if (size)
        *size = image.size();
    return image;
}

void registerImageProviders(QQmlEngine *engine)
{
    // The engine takes ownership of the provider.
    engine->addImageProvider(QStringLiteral("corner"), new CornerImageProvider);
}

} // namespace lu
