// Whether a downloaded file is a whole MP4: read before a transfer counts as done, since a connection that closes
// cleanly mid-file looks like the end of a file whose length was never stated.
#pragma once

#include <QString>

namespace lu {

// The top-level boxes follow one another to the exact end of the file, none runs past it, and one is `moov`.
// Strict on purpose: a box that claims "to the end of the file" (size 0) is refused, as it would hide a cut.
bool isWholeMp4(const QString &path);

} // namespace lu
