// Small images of a rounded corner's outside in a given colour: laid over a poster's corners they round it
// without a mask layer per poster, and every card shares the same few textures.
#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace lu {

class CornerImageProvider : public QQuickImageProvider
{
public:
    CornerImageProvider();
    // id: "<radius>/<colour name>", e.g. "14/#0b0b0f": the top-left corner; mirror it for the others.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// The image providers every engine of the client needs.
void registerImageProviders(QQmlEngine *engine);

} // namespace lu
