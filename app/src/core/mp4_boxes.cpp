/*
 * Walks the file from one top-level box header to the next, seeking past the contents, and notes
 * whether one was `moov`; an empty file has none and fails.
 */
#include "mp4_boxes.h"

#include <QFile>
#include <QtEndian>

namespace lu {

bool isWholeMp4(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 end = file.size();
    qint64 at = 0;
    bool movie = false;
    while (at < end) {
        uchar head[16];
        if (end - at < 8 || !file.seek(at) || file.read(reinterpret_cast<char *>(head), 8) != 8)
            return false;
        quint64 size = qFromBigEndian<quint32>(head);
        qint64 headSize = 8;
        // A 32-bit size of 1 means the real size follows the type as 64 bits, making the header 16
        // bytes.
        if (size == 1) {
            if (end - at < 16 || file.read(reinterpret_cast<char *>(head + 8), 8) != 8)
                return false;
            size = qFromBigEndian<quint64>(head + 8);
            headSize = 16;
        }
        // A size smaller than its own header could never advance the walk correctly; the upper
        // bound also keeps the cast below within range.
        if (size < quint64(headSize) || size > quint64(end - at))
            return false;
        movie = movie || QByteArrayView(reinterpret_cast<const char *>(head + 4), 4) == "moov";
        at += qint64(size);
    }
    return movie;
}

} // namespace lu
