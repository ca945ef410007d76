#include "scene_graph_memory.h"

#include <QByteArray>
#include <QtGlobal>

#include <utility>

namespace lu {

void configureSceneGraphMemory()
{
    // - QSG_TRANSIENT_IMAGES: the window keeps each picture's texture for as long as the picture stays in Qt's
    //   cache, so the decoded copy beside it is never read again; there is only the one window to draw it in.
    // - The atlas texture is resident in full from the first frame on, and the default one (the window's size
    //   rounded up to powers of two, 2048 x 1024 here) holds 8 MB. Pictures that do not fit in a smaller one get a
    //   texture of their own size.
    const std::pair<const char *, const char *> settings[] = {
        {"QSG_TRANSIENT_IMAGES", "1"},
        {"QSG_ATLAS_WIDTH", "1024"},
        {"QSG_ATLAS_HEIGHT", "512"},
    };
    for (const auto &[name, value] : settings) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, QByteArray(value));
    }
}

} // namespace lu
