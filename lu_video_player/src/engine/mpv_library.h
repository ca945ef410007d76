// libmpv, loaded when first needed instead of with the program: it and the libraries it pulls in take longer to
// load than a bare Qt Quick window takes to show. The libmpv functions the player calls forward to it.
#pragma once

#include <QString>

namespace lu {

// Loads libmpv once (any thread); false when it is missing or speaks another major API version.
bool loadMpvLibrary();
// Why loading failed, empty when it did not.
QString mpvLibraryError();
// Loads it on a worker thread, so that the first video does not wait for it.
void preloadMpvLibrary();

} // namespace lu
